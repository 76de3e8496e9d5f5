/*
 * Backs the script Array with one dense vector of values, reached by member name, by index and
 * through the native methods. A method finds its array in the call's this and leaves the result
 * unset when this is something else. Whatever can make an array longer first asks length_fits for
 * the full new length, so a refusal is logged and no element is written. Sorting works on a copy
 * of the elements, by prepared keys or by calls to a script function, and replaces the contents in
 * one step at the end.
 */
#include "swfplayer/as_array.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_function.h"
#include "swfplayer/as_native.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/script_limits.h"

#include <climits>
#include <cstring>
#include <utility>

namespace swfplayer {

namespace {

// The class id is tested before the cast, so a method borrowed by an object of another class gets
// null here and its caller returns early.
as_array* this_array(const fn_call& fn) {
    as_object* obj = fn.this_ptr;
    return obj && obj->is(AS_ARRAY) ? static_cast<as_array*>(obj) : nullptr;
}

// Answers false so that length_fits can chain it with ||. The length is cut to the int range for
// %d: 2147483648 is logged as 2147483647.
bool refuse_length(long long length) {
    log_error("array length %d refused\n", length > INT_MAX ? INT_MAX : static_cast<int>(length));
    return false;
}

// Whether an array of the player may hold this many elements (the refusal line logged when not).
bool length_fits(player* p, long long length) {
    // A length equal to the limit still fits. Callers add in long long before they ask, so a sum
    // beyond the int range is compared correctly.
    return length <= script_array_limit(p) || refuse_length(length);
}

// The player comes from the environment, else from this, else it is null. Callers put the new
// array in a smart_ptr at once and keep it there until the result has been set.
as_array* new_array(const fn_call& fn) {
    return new as_array(fn.env ? fn.env->get_player() : (fn.this_ptr ? fn.this_ptr->get_player() : nullptr));
}

// n added when negative, then clamped to [0, n].
int clamp_index(int i, int n) {
    // With n = 5, -2 becomes 3, -9 becomes -4 and then 0, and 8 becomes 5. The result may equal n,
    // so it is a range bound and not always a readable index.
    long long v = i < 0 ? static_cast<long long>(i) + n : i;
    if (v < 0) return 0;
    return v > n ? n : static_cast<int>(v);
}

// The introsort: quicksort with a median-of-three pivot, heapsort for a part once the depth passes
// its limit, runs of at most 16 left to one insertion sort at the end. Every loop stays inside its
// range whatever the ordering answers, so an inconsistent one only gives a strange order.
constexpr int INSERTION_RUN = 16;

// Restores the max-heap over v[0, n) when only root may be out of place; both subtrees below root
// must already be heaps.
template <class T, class Less>
void sift_down(T* v, int root, int n, Less& less) {
    for (;;) {
        int child = 2 * root + 1;
        if (child >= n) return;
        // The right child is compared only if it exists. The later of the two children is chosen
        // because it becomes the parent of the other one.
        if (child + 1 < n && less(v[child], v[child + 1])) child++;
        if (!less(v[root], v[child])) return;
        std::swap(v[root], v[child]);
        root = child;
    }
}

template <class T, class Less>
void heap_sort(T* v, int n, Less& less) {
    // Positions from n / 2 on have no children, so building starts just before them. Going
    // backwards makes both subtrees heaps before their root is sifted; for n = 5 the roots are 1,
    // then 0.
    for (int i = n / 2 - 1; i >= 0; i--) sift_down(v, i, n, less);
    // The root is the last element in the ordering, so it goes to the end of the shrinking heap,
    // and [end, n) is always in its final order.
    for (int end = n - 1; end > 0; end--) {
        std::swap(v[0], v[end]);
        sift_down(v, 0, end, less);
    }
}

// Works on [lo, hi) and leaves parts of up to INSERTION_RUN elements unsorted, so the result is
// complete only after the insertion sort in intro_sort.
template <class T, class Less>
void quick_sort(T* v, int lo, int hi, int depth, Less& less) {
    while (hi - lo > INSERTION_RUN) {
        if (depth == 0) {
            heap_sort(v + lo, hi - lo, less);
            return;
        }
        // Every pass spends one level, whether its parts are recursed into or looped over. Even a
        // split that leaves one side empty, which an inconsistent ordering can cause, therefore
        // ends in the heap sort above.
        depth--;
        int mid = lo + (hi - lo) / 2;
        // Three compare-and-swap steps put the median at mid: 9, 5, 7 becomes 5, 9, 7 and then 5,
        // 7, 9, where the third step finds nothing to do.
        if (less(v[mid], v[lo])) std::swap(v[mid], v[lo]);
        if (less(v[hi - 1], v[mid])) std::swap(v[hi - 1], v[mid]);
        if (less(v[mid], v[lo])) std::swap(v[mid], v[lo]);
        // A copy, because the swaps below may move the element at mid while the scans still
        // compare against it.
        T pivot = v[mid];
        int i = lo;
        int j = hi - 1;
        // Both scans also stop at elements equal to the pivot, so a part full of equal elements is
        // split near its middle instead of at one end.
        for (;;) {
            while (i < hi - 1 && less(v[i], pivot)) i++;
            while (j > lo && less(pivot, v[j])) j--;
            if (i >= j) break;
            std::swap(v[i], v[j]);
            i++;
            j--;
        }
        // [lo, j] and [j + 1, hi): the smaller part by recursion, the larger by the loop.
        int split = j + 1;
        // Recursing only into the smaller part at least halves the size at each level, which
        // bounds the call stack by log2 of n.
        if (split - lo < hi - split) {
            quick_sort(v, lo, split, depth, less);
            lo = split;
        } else {
            quick_sort(v, split, hi, depth, less);
            hi = split;
        }
    }
}

// The comparison is strict, so an equal element stops the shift. After quick_sort the elements are
// close to their places and the shifts are short.
template <class T, class Less>
void insertion_sort(T* v, int n, Less& less) {
    for (int i = 1; i < n; i++) {
        T x = v[i];
        int j = i;
        while (j > 0 && less(x, v[j - 1])) {
            v[j] = v[j - 1];
            j--;
        }
        v[j] = x;
    }
}

template <class T, class Less>
void intro_sort(T* v, int n, Less& less) {
    if (n < 2) return;
    int log2n = 0;
    // Counts the halvings, which is log2 rounded down: n = 1000 gives 9, so quick_sort gets a
    // depth of 18.
    for (int k = n; k > 1; k >>= 1) log2n++;
    quick_sort(v, 0, n, 2 * log2n, less);
    insertion_sort(v, n, less);
}

// The number is converted once per element before the sort rather than at each comparison; index
// is the element's position in the copy.
struct number_key {
    double key;
    int index;
};

// The text is borrowed, so the characters must stay in place until the sort ends.
struct text_key {
    const char* text;
    int index;
};

// Descending swaps the operands instead of negating the answer, so equal keys are before each
// other in neither direction. A NaN key answers false against everything, which the sort's range
// checks tolerate.
struct numeric_less {
    bool descending;
    bool operator()(const number_key& a, const number_key& b) const {
        return descending ? b.key < a.key : a.key < b.key;
    }
};

struct text_less {
    bool descending;
    bool case_insensitive;
    bool operator()(const text_key& a, const text_key& b) const {
        int c = 0;
        if (case_insensitive) c = rt_string::stricmp(a.text, b.text);
        // Texts that differ only in case are still ordered, by their bytes: "A" comes before "a",
        // or after it when descending.
        if (c == 0) c = std::strcmp(a.text, b.text);
        return descending ? c > 0 : c < 0;
    }
};

// a before b when the function, called with (b, a) and itself as this, answers 1. Each call is
// one action of the player's budget; once that has run out nothing is before anything and the
// sort is given up.
// A script compare function (Script) is called directly, through its frame: nothing pushed, no
// call record; any other function through the stack.
template <bool Script>
struct function_less {
    // These pointers are borrowed from as_array_sort, whose locals outlive the sort. The ordering
    // is asked about positions in items, not about values.
    const as_value* function;
    const array<as_value>* items;
    as_environment* env;
    // The player's script state, whose action budget each call spends (null without a player).
    script_state* state;
    as_s_function* script = nullptr;
    // The sort passes the ordering by reference throughout, so a flag set in the deepest call is
    // still visible to sort_positions.
    bool given_up = false;
    bool operator()(int a, int b) {
        // Once the budget has run out scripts stay stopped, so every later spend fails as well.
        if (!spend_script_action(state)) {
            given_up = true;
            return false;
        }
        as_value result;
        if constexpr (Script) {
            // The arguments straight from the copy.
            const as_value* args[2] = {&(*items)[b], &(*items)[a]};
            script->call_with(env, script, args, 2, &result);
        } else {
            // b is pushed last and so lies on top, where the first argument belongs; this matches
            // the (b, a) order of the direct call.
            env->push((*items)[a]);
            env->push((*items)[b]);
            call_method(&result, *function, env, *function, 2, env->get_top_index(), "sort");
            // Takes both arguments off again, so the stack stays level however many comparisons
            // the sort makes.
            env->drop(2);
        }
        // A comparison's answer needs no conversion: true is 1.
        if (result.is_bool()) return result.get_bool();
        // Only 1 means before; 2 or -1 counts as not before, just like 0.
        return to_int32(result.to_number()) == 1;
    }
};

// Sorts the positions 0..n-1 of items by the ordering; false when it was given up.
template <class Less>
bool sort_positions(array<int>& order, int n, Less less) {
    order.resize(n);
    for (int i = 0; i < n; i++) order[i] = i;
    intro_sort(order.data(), n, less);
    return !less.given_up;
}

// The elements in the order of the sorted positions (a permutation: each is moved out of the copy
// once).
void store_order(as_array* a, array<as_value>& items, const int* order, int n) {
    // The whole vector is replaced, so changes a compare function made to the array during the
    // sort are lost. With order 2, 0, 1 the items a, b, c are stored as c, a, b.
    array<as_value> sorted;
    sorted.reserve(n);
    for (int i = 0; i < n; i++) sorted.push_back(std::move(items[order[i]]));
    a->elements() = std::move(sorted);
}

// Only the small keys are moved while sorting. Keys 5, 1, 3 with indexes 0, 1, 2 end as 1, 3, 5,
// which gives the order 1, 2, 0.
template <class Key, class Less>
void sort_by_key(as_array* a, array<as_value>& items, array<Key>& keys, Less less) {
    intro_sort(keys.data(), keys.size(), less);
    array<int> order;
    order.resize(keys.size());
    for (int i = 0; i < keys.size(); i++) order[i] = keys[i].index;
    store_order(a, items, order.data(), order.size());
}

} // namespace

int array_index_of_name(const rt_string& name) {
    const char* p = name.c_str();
    long long value = 0;
    for (; *p; p++) {
        // Signs, points and spaces are refused, so "-1" and "1.5" are ordinary member names, while
        // "007" reads as 7.
        if (*p < '0' || *p > '9') return -1;
        // Growth stops once the value has passed INT_MAX, so long long cannot overflow on a long
        // run of digits. The loop goes on because a later character can still make the name no
        // index.
        if (value <= INT_MAX) value = value * 10 + (*p - '0');
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

as_array::as_array(player* p) : as_object(p) {
    as_value ctor;
    ctor.set_native_function(as_global_array_ctor);
    set_ctor(ctor);
}

as_array::~as_array() {
    m_elements.clear();
    m_text = rt_string();
}

// The first pass only adds up lengths, so the cap is checked before any text is built: "ab" and
// "c" with "," count 2 + 1 + 1 = 4.
bool as_array::join(const rt_string& separator, rt_string* out) const {
    long long bytes = 0;
    for (int i = 0; i < m_elements.size(); i++) {
        if (i > 0) bytes += separator.length();
        bytes += m_elements[i].to_tu_string().length();
    }
    *out = rt_string();
    if (!script_string_fits(get_player(), bytes)) return false;
    rt_string text;
    for (int i = 0; i < m_elements.size(); i++) {
        if (i > 0) text += separator;
        text += m_elements[i].to_tu_string();
    }
    *out = std::move(text);
    return true;
}

// The text is kept in m_text so that the returned pointer outlives the call; it holds until the
// next to_string of this array or its end. The answer of join can be ignored, since a refusal
// leaves m_text empty.
const char* as_array::to_string() {
    join(rt_string(","), &m_text);
    return m_text.c_str();
}

// An index name writes an element, so "5" on an array of two grows it to six. Any other name, and
// an index the cap refuses, becomes an ordinary member.
bool as_array::set_member(const rt_string& name, const as_value& val) {
    int index = array_index_of_name(name);
    if (index >= 0 && set_indexed_member(index, val)) return true;
    return as_object::set_member(name, val);
}

// Looks in the method table first, then in the object's members, then in the elements, so a member
// stored under a method's name is hidden by that method.
bool as_array::get_member(const rt_string& name, as_value* val) {
    if (get_registered_native(BUILTIN_ARRAY_METHOD, name, val)) {
        // A property is evaluated against an owner, so it is bound to this array before it is
        // handed out.
        if (val && val->is_property()) val->bind_property_owner(this);
        return true;
    }
    if (as_object::get_member(name, val)) return true;
    int index = array_index_of_name(name);
    return index >= 0 && get_indexed_member(index, val);
}

bool as_array::set_indexed_member(int index, const as_value& val) {
    if (index < 0) return false;
    if (index >= m_elements.size()) {
        // Widened before the 1 is added, because array_index_of_name can deliver INT_MAX.
        if (!length_fits(get_player(), static_cast<long long>(index) + 1)) return false;
        const int size = m_elements.size();
        const as_value* first = m_elements.data();
        if (index == size && !val.is_property() && (&val < first || &val >= first + size)) {
            // An append of a value from outside the elements (growing moves them): copied into
            // its place, no undefined element made first.
            m_elements.push_back(val);
            return m_elements.size() == size + 1;
        }
        // Slots between the old end and index come into being undefined: writing index 5 into two
        // elements leaves 2 to 4 undefined. The size is then checked, so growth that did not
        // happen is reported as false.
        m_elements.resize(index + 1);
        if (m_elements.size() != index + 1) return false;
    }
    m_elements[index] = val;
    return true;
}

// A null val only asks whether the element exists; on false val is left as it was.
bool as_array::get_indexed_member(int index, as_value* val) {
    if (index < 0 || index >= m_elements.size()) return false;
    if (val) *val = m_elements[index];
    return true;
}

void as_array::enumerate(as_environment* env) {
    if (!env) return;
    as_object::enumerate(env);
    // The indexes go on the stack as numbers after the names from the base class, the last index
    // on top.
    for (int i = 0; i < m_elements.size(); i++) env->push(as_value(i));
}

void as_array::forget_references(as_visited_set* visited, as_object* target) {
    // An array already in the set is skipped, which ends the walk when arrays contain each other.
    if (visited->contains(this)) return;
    as_object::forget_references(visited, target);
    for (int i = 0; i < m_elements.size(); i++)
        if (as_object* obj = m_elements[i].to_object()) obj->forget_references(visited, target);
}

void as_array::mark_reachable() {
    player* p = get_player();
    if (!p || get_mark() == p->get_current_mark()) return;
    // The base call comes before the elements, so that an array reached again through its own
    // contents finds its mark set and returns.
    as_object::mark_reachable();
    const int mark = p->get_current_mark();
    for (int i = 0; i < m_elements.size(); i++) {
        as_object* obj = m_elements[i].to_object();
        if (obj && obj->get_mark() != mark) obj->mark_reachable();
    }
}

bool as_array::push(const as_value& val) {
    if (!length_fits(get_player(), static_cast<long long>(m_elements.size()) + 1)) return false;
    m_elements.push_back(val);
    return true;
}

as_object* make_script_array(player* p) { return new as_array(p); }

as_value make_array_constructor(player* p) {
    // The smart_ptr owns the function object while the flags are added and is released only after
    // the returned value has been made.
    smart_ptr<as_object> ctor(new as_c_function(p, as_global_array_ctor));
    static const struct {
        const char* name;
        int value;
    } flags[] = {{"CASEINSENSITIVE", SORT_CASEINSENSITIVE},
                 {"DESCENDING", SORT_DESCENDING},
                 {"UNIQUESORT", SORT_UNIQUESORT},
                 {"RETURNINDEXEDARRAY", SORT_RETURNINDEXEDARRAY},
                 {"NUMERIC", SORT_NUMERIC}};
    for (const auto& f : flags) ctor->builtin_member(rt_string(f.name), as_value(f.value));
    return as_value(ctor.get_ptr());
}

// Handles the literal form, a single length and a list of elements. When the cap refuses the size,
// the result is still an array, but an empty one.
void as_global_array_ctor(const fn_call& fn) {
    smart_ptr<as_array> a(new_array(fn));
    player* p = a->get_player();
    if (fn.nargs == -1 && fn.first_arg_bottom_index == -1) {
        // The literal form: the count, then the elements, the first popped becoming element 0.
        if (fn.env && fn.env->stack_size() > 0) {
            int n = to_int32(fn.env->pop().to_number());
            // The count comes from the stack itself, so it is cut to what is there: a count of 10
            // over 3 values takes 3.
            if (n > fn.env->stack_size()) n = fn.env->stack_size();
            if (n > 0 && length_fits(p, n)) {
                a->elements().reserve(n);
                for (int i = 0; i < n; i++) a->elements().push_back(fn.env->pop());
            } else if (n > 0) {
                // A refused literal still removes its elements, so the stack ends at the same
                // height as after an accepted one.
                fn.env->drop(n);
            }
        }
    } else if (fn.nargs == 1) {
        // Only a number gives a length: a single text such as "3" makes an empty array.
        int n = fn.arg(0).is_number() ? to_int32(fn.arg(0).get_number()) : 0;
        if (n > 0 && length_fits(p, n)) a->elements().resize(n);
    } else if (fn.nargs >= 2 && length_fits(p, fn.nargs)) {
        a->elements().reserve(fn.nargs);
        for (int i = 0; i < fn.nargs; i++) a->elements().push_back(fn.arg(i));
    }
    fn.result->set_as_object(a.get_ptr());
}

void as_array_to_string(const fn_call& fn) {
    as_array* a = this_array(fn);
    if (!a) return;
    rt_string text;
    // When the string cap refuses the text, the result stays unset rather than becoming an empty
    // string.
    if (a->join(rt_string(","), &text)) fn.result->set_string(text.c_str());
}

void as_array_length(const fn_call& fn) {
    if (as_array* a = this_array(fn)) fn.result->set_int(a->size());
}

void as_array_push(const fn_call& fn) {
    as_array* a = this_array(fn);
    if (!a) return;
    // The arguments are accepted or refused as a whole: at a cap of 10, pushing 3 onto 8 elements
    // appends none and answers 8.
    if (fn.nargs > 0 && length_fits(a->get_player(), static_cast<long long>(a->size()) + fn.nargs))
        for (int i = 0; i < fn.nargs; i++) a->elements().push_back(fn.arg(i));
    fn.result->set_int(a->size());
}

void as_array_pop(const fn_call& fn) {
    as_array* a = this_array(fn);
    if (!a || a->size() == 0) return;
    *fn.result = a->elements().back();
    a->elements().pop_back();
}

void as_array_concat(const fn_call& fn) {
    as_array* a = this_array(fn);
    if (!a) return;
    smart_ptr<as_array> result(new_array(fn));
    // The total is added up before anything is copied. Only array arguments count, here and in the
    // copying loop below, and the two loops must agree for the check to hold.
    long long total = a->size();
    for (int i = 0; i < fn.nargs; i++) {
        as_object* obj = fn.arg(i).to_object();
        if (obj && obj->is(AS_ARRAY)) total += static_cast<as_array*>(obj)->size();
    }
    if (length_fits(result->get_player(), total)) {
        result->elements() = a->elements();
        for (int i = 0; i < fn.nargs; i++) {
            as_object* obj = fn.arg(i).to_object();
            if (!obj || !obj->is(AS_ARRAY)) continue;
            // Copied first: the argument may be this array.
            array<as_value> items(static_cast<as_array*>(obj)->elements());
            for (int k = 0; k < items.size(); k++) result->elements().push_back(items[k]);
        }
    }
    fn.result->set_as_object(result.get_ptr());
}

void as_array_join(const fn_call& fn) {
    as_array* a = this_array(fn);
    if (!a) return;
    rt_string separator(",");
    if (fn.nargs > 0) separator = fn.arg(0).to_tu_string();
    rt_string text;
    if (a->join(separator, &text)) fn.result->set_string(text.c_str());
}

void as_array_reverse(const fn_call& fn) {
    as_array* a = this_array(fn);
    if (!a) return;
    array<as_value>& e = a->elements();
    // An empty array starts with j = -1 and never enters the loop; with an odd count the middle
    // element stays in place.
    for (int i = 0, j = e.size() - 1; i < j; i++, j--) std::swap(e[i], e[j]);
}

void as_array_sort(const fn_call& fn) {
    as_array* a = this_array(fn);
    if (!a) return;
    // Set before the early return, so the call answers the array itself even when there is nothing
    // to sort or the sort is given up.
    fn.result->set_as_object(a);
    as_value function;
    int options = 0;
    if (fn.arg(0).is_function()) {
        function = fn.arg(0);
    } else {
        options = to_int32(fn.arg(0).to_number());
    }
    if (function.is_function() && fn.nargs > 1) options = to_int32(fn.arg(1).to_number());
    const int n = a->size();
    if (n < 2) return;
    // Keeps the array alive while a compare function runs, since script may drop the last other
    // reference to it.
    smart_ptr<as_array> hold(a);
    // The sort works on a copy, so the ordering may run script that changes the array.
    array<as_value> items(a->elements());

    if (function.is_function()) {
        player* p = fn.env ? fn.env->get_player() : a->get_player();
        // Stands in when the call has no environment, so the compare function has a stack to run
        // on.
        as_environment local(p);
        as_environment* env = fn.env ? fn.env : &local;
        script_state* state = p ? &p->scripts() : nullptr;
        as_object* compare = function.to_object();
        array<int> order;
        // The class test picks the ordering and also guards the cast: function_less<true> needs an
        // as_s_function.
        const bool sorted =
            compare && compare->is(AS_S_FUNCTION)
                ? sort_positions(order, n, function_less<true>{&function, &items, env, state,
                                                               static_cast<as_s_function*>(compare)})
                : sort_positions(order, n, function_less<false>{&function, &items, env, state});
        // After a given-up sort the positions may be half ordered, so they are dropped and the
        // array is not written.
        if (sorted) store_order(a, items, order.data(), n);
        return;
    }
    const bool descending = (options & SORT_DESCENDING) != 0;
    // Numeric order takes precedence over case: options 18, which is 16 + 2, sort by number,
    // descending.
    if (options & SORT_NUMERIC) {
        array<number_key> keys;
        keys.reserve(n);
        for (int i = 0; i < n; i++) keys.push_back(number_key{items[i].to_number(), i});
        sort_by_key(a, items, keys, numeric_less{descending});
    } else {
        // Compared as text, "10" comes before "9", because '1' is less than '9'.
        array<text_key> keys;
        keys.reserve(n);
        for (int i = 0; i < n; i++) keys.push_back(text_key{items[i].to_tu_string().c_str(), i});
        sort_by_key(a, items, keys, text_less{descending, (options & SORT_CASEINSENSITIVE) != 0});
    }
}

void as_array_shift(const fn_call& fn) {
    as_array* a = this_array(fn);
    if (!a || a->size() == 0) return;
    array<as_value>& e = a->elements();
    *fn.result = e[0];
    // Each element moves down one place, overwriting the first, which has already been copied to
    // the result. The slot left over at the end is then popped.
    for (int i = 1; i < e.size(); i++) e[i - 1] = std::move(e[i]);
    e.pop_back();
}

void as_array_unshift(const fn_call& fn) {
    as_array* a = this_array(fn);
    if (!a) return;
    if (fn.nargs > 0 && length_fits(a->get_player(), static_cast<long long>(a->size()) + fn.nargs)) {
        // Built aside with the arguments first and in their order: unshift(1, 2) on [3] gives [1,
        // 2, 3] and answers 3.
        array<as_value> items;
        items.reserve(a->size() + fn.nargs);
        for (int i = 0; i < fn.nargs; i++) items.push_back(fn.arg(i));
        for (int i = 0; i < a->size(); i++) items.push_back(std::move(a->elements()[i]));
        a->elements() = std::move(items);
    }
    fn.result->set_int(a->size());
}

// Negative bounds count from the end: with 5 elements, slice(-3, -1) becomes [2, 4) and copies
// elements 2 and 3. A start at or past the end gives an empty array. The copy is never longer than
// its source, so the cap is not asked.
void as_array_slice(const fn_call& fn) {
    as_array* a = this_array(fn);
    if (!a) return;
    const int n = a->size();
    int start = fn.nargs > 0 ? clamp_index(to_int32(fn.arg(0).to_number()), n) : 0;
    int end = fn.nargs > 1 ? clamp_index(to_int32(fn.arg(1).to_number()), n) : n;
    smart_ptr<as_array> result(new_array(fn));
    for (int i = start; i < end; i++) result->elements().push_back(a->elements()[i]);
    fn.result->set_as_object(result.get_ptr());
}

void as_array_splice(const fn_call& fn) {
    as_array* a = this_array(fn);
    if (!a) return;
    const int n = a->size();
    // Held as long long because start plus count can pass the int range. Without arguments the
    // range stays [0, n) and everything is removed.
    long long start = 0;
    long long end = n;
    if (fn.nargs >= 1) {
        start = to_int32(fn.arg(0).to_number());
        if (start < 0) start += n;
    }
    // With 5 elements, splice(-2, 1) gives start 3 and end 4, so one element goes. A negative
    // count puts end before start and removes nothing.
    if (fn.nargs >= 2) end = start + to_int32(fn.arg(1).to_number());
    start = start < 0 ? 0 : (start > n ? n : start);
    end = end < 0 ? 0 : (end > n ? n : end);
    // The cap is asked last, so a refusal is logged only when there is really an item to insert.
    const bool insert = fn.nargs >= 3 && !fn.arg(2).is_undefined() && start < n &&
                        length_fits(a->get_player(), static_cast<long long>(n) + 1);
    as_value item = insert ? fn.arg(2) : as_value();

    smart_ptr<as_array> removed(new_array(fn));
    array<as_value> kept;
    kept.reserve(n + 1);
    array<as_value>& e = a->elements();
    for (int i = 0; i < n; i++) {
        // Tested before the element at start is sorted into kept or removed, so the item lands
        // where the removed range began: splice(1, 1, x) on a, b, c keeps a, x, c and returns b.
        if (i == start && insert) kept.push_back(item);
        if (i >= start && i < end)
            removed->elements().push_back(e[i]);
        else
            kept.push_back(e[i]);
    }
    e = std::move(kept);
    fn.result->set_as_object(removed.get_ptr());
}

} // namespace swfplayer
