// The String global and the methods every string value answers (built-in method table 4). Texts
// are UTF-8: length and the start offsets of the two searches count bytes, every other index
// counts characters.
#pragma once

namespace swfplayer {

struct fn_call;

void as_global_string(const fn_call& fn);

void as_string_to_string(const fn_call& fn);
void as_string_length(const fn_call& fn);
void as_string_char_code_at(const fn_call& fn);
void as_string_char_at(const fn_call& fn);
void as_string_concat(const fn_call& fn);
void as_string_index_of(const fn_call& fn);
void as_string_last_index_of(const fn_call& fn);
void as_string_slice(const fn_call& fn);
void as_string_substring(const fn_call& fn);
void as_string_substr(const fn_call& fn);
void as_string_split(const fn_call& fn);
void as_string_to_lower_case(const fn_call& fn);
void as_string_to_upper_case(const fn_call& fn);
void as_string_from_char_code(const fn_call& fn);

} // namespace swfplayer
