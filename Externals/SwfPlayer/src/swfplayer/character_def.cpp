/*
 * Creates instances of a definition and runs the script class registered for it. A definition with
 * a live player gets instances from that player; the class constructor is looked up on demand and
 * kept on the definition as a weak reference.
 */
#include "swfplayer/character_def.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_function.h"
#include "swfplayer/generic_character.h"
#include "swfplayer/player.h"

namespace swfplayer {

character_def::character_def(player* p) { m_player = p; }

character_def::~character_def() = default;

void character_def::set_registered_class(as_function* ctor) { m_registered_class = ctor; }

character* character_def::create_character_instance(character* parent, int id) {
    player* p = get_player();
    if (p) return p->create_generic_instance(this, parent, id);
    return new generic_character(nullptr, this, parent, id);
}

// A failed lookup stores null, so the next instance asks class_for_instance again.
void instanciate_registered_class(character_def* def, character* instance) {
    if (!def || !instance) return;
    as_function* ctor = def->get_registered_class();
    if (!ctor) {
        ctor = def->class_for_instance(instance);
        def->set_registered_class(ctor);
        if (!ctor) return;
    }
    // The definition's reference is weak, so this one keeps the function alive while its own
    // script runs.
    smart_ptr<as_function> hold(ctor);

    instance->set_this_link(instance);
    instance->attach_prototype(as_value(ctor));

    as_environment env(def->get_player());
    as_value result;
    call_method(&result, as_value(ctor), &env, instance, 0, env.get_top_index(), "???");
}

void set_registered_class(character_def* def, const as_value& ctor) {
    if (!def) return;
    as_object* obj = ctor.to_object();
    // Null or a non-function value clears the stored constructor.
    def->set_registered_class(obj && obj->is(AS_FUNCTION) ? static_cast<as_function*>(obj) : nullptr);
}

} // namespace swfplayer
