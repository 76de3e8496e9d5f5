/*
 * Hands the base class pointers into this object, which is therefore noncopyable.
 */
#include "race/NetCarStruct.h"

NetCarStruct::NetCarStruct() {
    for (NetStructFloat& member : m_car) AddMember(&member);
    AddMember(&m_inputWord);
    for (NetStructFloat& member : m_input) AddMember(&member);
}
