// One named, typed attribute value. Every typed read and write is offered by every type:
// a getter the type does not convert to gives the default below, a setter it does not take
// is ignored.
#pragma once

#include "video/CLight.h"
#include "CMatrix4.h"
#include "EAttributes.h"
#include "IReferenceCounted.h"
#include "video/ITexture.h"
#include "video/SColor.h"
#include "aabbox3d.h"
#include "dimension2d.h"
#include "line2d.h"
#include "line3d.h"
#include "plane3d.h"
#include "position2d.h"
#include "quaternion.h"
#include "rect.h"
#include "triangle3d.h"
#include "vector2d.h"
#include "vector3d.h"
#include "vector4d.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::io {

// Serves as the common base for attribute values, so that code holding one can read or write it
// without knowing its concrete type. Two virtuals are pure, the type code and the type text; the
// other accessors have a fallback here, so a concrete type overrides just the conversions it
// supports. A call of the wrong kind therefore fails silently, and getType is the way to tell a
// real value from a fallback. The name and the flag are fixed by the constructor and have no
// public setter.
class IAttribute : public IReferenceCounted {
public:
    // A null name becomes the empty string, so Name is never built from a null pointer and getName
    // needs no check.
    IAttribute(const c8* name, bool flag) : Name(name ? name : ""), Flag(flag) {}
    ~IAttribute() override = default;

    // A result of 0 is ambiguous: it may be the stored number or the fallback of a type with no
    // integer form.
    virtual s32 getInt() const { return 0; }
    virtual f32 getFloat() const { return 0.f; }
    // Both colour fallbacks have every component at its maximum (1.0 here, 255 in getColor),
    // unlike the numeric fallbacks, which are zero.
    virtual video::SColorf getColorf() const { return video::SColorf(1.f, 1.f, 1.f, 1.f); }
    virtual video::SColor getColor() const { return video::SColor(255, 255, 255, 255); }
    virtual core::stringc getString() const;
    virtual core::stringw getStringW() const { return core::stringw(); }
    virtual core::array<core::stringw> getArray() const { return {}; }
    virtual bool getBool() const { return false; }
    // Writes at most maxLength bytes.
    virtual void getBinary(void* outData, s32 maxLength) const {}
    virtual core::vector3df getVector3d() const { return {}; }
    virtual core::vector4df getVector4d() const { return {}; }
    virtual core::position2di getPosition() const { return {}; }
    virtual core::recti getRect() const { return {}; }
    virtual core::quaternion getQuaternion() const { return {}; }
    virtual core::matrix4 getMatrix() const { return core::matrix4(); }
    virtual core::triangle3df getTriangle() const { return {}; }
    virtual core::vector2df getVector2d() const { return {}; }
    virtual core::vector2di getVector2di() const { return {}; }
    virtual core::vector3di getVector3di() const { return {}; }
    virtual core::vector4di getVector4di() const { return {}; }
    virtual core::line2df getLine2d() const { return {}; }
    virtual core::line2di getLine2di() const { return {}; }
    virtual core::line3df getLine3d() const { return {}; }
    virtual core::line3di getLine3di() const { return {}; }
    virtual core::dimension2di getDimension2d() const { return {}; }
    virtual core::aabbox3df getBBox() const { return {}; }
    virtual core::plane3df getPlane() const { return {}; }
    // The smart pointer returned holds its own reference, so the texture stays alive for the
    // caller even if the attribute is changed or released; getLight works the same way.
    virtual boost::intrusive_ptr<video::ITexture> getTexture() const { return nullptr; }
    virtual boost::intrusive_ptr<video::CLight> getLight() const { return nullptr; }
    // Valid until the value changes.
    virtual const c8* getEnum() const { return nullptr; }
    virtual void* getUserPointer() const { return nullptr; }

    virtual void setInt(s32 intValue) {}
    virtual void setFloat(f32 floatValue) {}
    // The two setString overloads differ just in character type, so a bare nullptr argument is
    // ambiguous and needs a cast. A derived class that declares one of them hides the other for
    // calls made through the derived type, unless it adds a using declaration; calls through
    // IAttribute still see both.
    virtual void setString(const c8* text) {}
    // Narrows the text and sets it as narrow text; a null text counts as empty.
    virtual void setString(const wchar_t* text);
    virtual void setArray(const core::array<core::stringw>& values) {}
    virtual void setColorf(const video::SColorf& color) {}
    virtual void setColor(const video::SColor& color) {}
    virtual void setBool(bool boolValue) {}
    virtual void setBinary(const void* data, s32 length) {}
    virtual void setVector2d(const core::vector2df& v) {}
    virtual void setVector3d(const core::vector3df& v) {}
    virtual void setVector4d(const core::vector4df& v) {}
    virtual void setPosition(const core::position2di& v) {}
    virtual void setRect(const core::recti& v) {}
    virtual void setQuaternion(const core::quaternion& v) {}
    virtual void setMatrix(const core::matrix4& v) {}
    virtual void setTriangle(const core::triangle3df& v) {}
    virtual void setVector2di(const core::vector2di& v) {}
    virtual void setVector3di(const core::vector3di& v) {}
    virtual void setVector4di(const core::vector4di& v) {}
    virtual void setLine2d(const core::line2df& v) {}
    virtual void setLine2di(const core::line2di& v) {}
    virtual void setLine3d(const core::line3df& v) {}
    virtual void setLine3di(const core::line3di& v) {}
    virtual void setDimension2d(const core::dimension2di& v) {}
    virtual void setBBox(const core::aabbox3df& v) {}
    virtual void setPlane(const core::plane3df& v) {}
    virtual void setUserPointer(void* v) {}
    // The literal list ends with a null entry and may itself be null.
    virtual void setEnum(const c8* enumValue, const c8* const* enumerationLiterals) {}
    virtual void setTexture(const boost::intrusive_ptr<video::ITexture>& texture) {}
    virtual void setLight(const boost::intrusive_ptr<video::CLight>& light) {}

    // Callers need this to choose a matching getter, since the accessors report no mismatch.
    virtual E_ATTRIBUTE_TYPE getType() const = 0;
    virtual const wchar_t* getTypeString() const = 0;

    // Returns a reference to the member, so it must not be used after the attribute is destroyed;
    // copy the string to keep it longer.
    const core::stringc& getName() const { return Name; }
    // The flag given at creation; nothing in the engine reads it back.
    bool getFlag() const { return Flag; }

protected:
    core::stringc Name;
    bool Flag;
};

} // namespace zorvik::io
