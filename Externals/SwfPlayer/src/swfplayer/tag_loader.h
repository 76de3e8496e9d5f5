// The process-wide table from tag type to loader function.
#pragma once

namespace swfplayer {

class movie_definition_sub;
class stream;

// Reads the body of the current tag and stores what it built through the definition.
using loader_function = void (*)(stream* in, int tag_type, movie_definition_sub* m);

// Adds the pair without looking for an earlier entry of the same type.
void register_tag_loader(int tag_type, loader_function loader);
// Reserves room for max(96, entries) * 3/2 entries; true when the table already holds entries.
bool tag_loaders_registered();
bool get_tag_loader(int tag_type, loader_function* loader);
// Empties and frees the table.
void clear_tag_loaders();

// Registers the standard loaders once per process (after a clear, again).
void register_standard_tag_loaders();

// Loaders whose whole effect lands in the movie definition.
void end_loader(stream* in, int tag_type, movie_definition_sub* m);
void null_loader(stream* in, int tag_type, movie_definition_sub* m);
void frame_label_loader(stream* in, int tag_type, movie_definition_sub* m);
void export_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_file_attribute_loader(stream* in, int tag_type, movie_definition_sub* m);
void symbol_class_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_scene_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_enable_debugger_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_tabindex_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_metadata_loader(stream* in, int tag_type, movie_definition_sub* m);

} // namespace swfplayer
