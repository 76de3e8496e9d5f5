// The replicated part of a player's network structure that belongs to its car: the car's state
// (position, velocity, yaw, replicated scalar) published by the car's owner, and the player's
// input (packed key word, motion vector, tilt, gyroscope roll, touch wheel).
#pragma once

#include "net/NetStruct.h"
#include "net/NetStructMembers.h"

class NetCarStruct : public NetStruct {
public:
    enum CarMember { kPosX, kPosY, kPosZ, kVelX, kVelY, kVelZ, kYaw, kScalar, kCarMemberCount };
    enum InputMember { kMotionX, kMotionY, kMotionZ, kTilt, kRoll, kWheel, kInputFloatCount };

    // Adds the eight car members, then the input word and the six input floats, in this order.
    NetCarStruct();
    ~NetCarStruct() override = default;
    NetCarStruct(const NetCarStruct&) = delete;
    NetCarStruct& operator=(const NetCarStruct&) = delete;

    NetStructFloat m_car[kCarMemberCount];
    NetStructInt<32u> m_inputWord;
    NetStructFloat m_input[kInputFloatCount];
};
