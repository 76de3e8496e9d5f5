// One method of an ActionScript 3 block: its method info, its body, and the small interpreter that
// runs straight-line bodies (constants, scope, property get and init, calls without result, local
// registers 0 to 3). Any other instruction logs "TODO opcode 0x%02X" and ends the call.
#pragma once

#include "swfplayer/abc_block.h"
#include "swfplayer/as_function.h"
#include "swfplayer/membuf.h"

namespace swfplayer {

struct exception_info : ref_counted {
    int m_from = 0, m_to = 0, m_target = 0, m_exc_type = 0, m_var_name = 0;
};

class as_3_function : public as_function {
public:
    as_3_function(abc_block* abc, int method_index, player* p);
    ~as_3_function() override;

    bool is(int class_id) const override { return class_id == AS_3_FUNCTION || as_function::is(class_id); }
    void call(const fn_call& fn) override;

    // Method info and body in ABC order; false when the data ends first.
    bool read_info(abc_reader& in);
    bool read_body(abc_reader& in);

    abc_block* get_abc() const { return m_abc.get_ptr(); }
    int get_method_index() const { return m_method_index; }
    int get_return_type() const { return m_return_type; }
    const array<int>& get_param_types() const { return m_param_types; }
    int get_name() const { return m_name; }
    int get_flags() const { return m_flags; }
    struct option_detail {
        int m_index = 0;
        int m_kind = 0;
    };
    const array<option_detail>& get_options() const { return m_options; }
    int get_local_count() const { return m_local_count; }
    int get_max_stack() const { return m_max_stack; }
    const membuf& get_code() const { return m_code; }
    const array<smart_ptr<exception_info>>& get_exceptions() const { return m_exceptions; }
    const trait_list& get_traits() const { return m_traits; }
    bool has_body() const { return m_has_body; }

private:
    // The block owns its methods; the link back is weak so that the two do not keep each other.
    weak_ptr<abc_block> m_abc;
    int m_return_type = 0;
    array<int> m_param_types;
    int m_name = 0;
    int m_flags = 0;
    array<option_detail> m_options;
    int m_method_index;
    int m_max_stack = 0, m_local_count = 0, m_init_scope_depth = 0, m_max_scope_depth = 0;
    membuf m_code;
    array<smart_ptr<exception_info>> m_exceptions;
    trait_list m_traits;
    bool m_has_body = false;
};

} // namespace swfplayer
