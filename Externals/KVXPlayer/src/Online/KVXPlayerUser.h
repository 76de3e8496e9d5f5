// Account services (password retrieval and the user service's replies) and the friend list.
#pragma once

#include "Online/KVXPlayerComponent.h"
#include "Online/RssFeed.h"

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

class KVXPlayerUser : public KVXPlayerWebComponent {
public:
    struct Record {
        std::string first;
        std::string second;
        int32_t value = 0;
    };

    // Values of the profile reply 81, each the field after its key.
    static constexpr size_t kProfileValues = 14;

    KVXPlayerUser();

    // A null account name is reported as (52, -100) without sending.
    int32_t sendRetrievalPassword(const char* accountName);

    int32_t OnSuccess(int32_t functionId) override;
    void ParseReply(int32_t functionId, std::string_view payload);

    // How reply 84 is stored: 0, 1 or 2; any other value stores nothing.
    void SetMode(int32_t mode) { m_mode = mode; }

    const std::string& GetName() const { return m_name; }
    const std::string& GetText(int32_t functionId) const;
    int32_t GetInteger(int32_t functionId) const;
    const std::vector<Record>& GetRecords(int32_t functionId) const { return functionId == 103 ? m_records103 : m_records63; }
    const std::string& GetTextA() const { return m_textA; }
    const std::string& GetTextB() const { return m_textB; }
    double GetReal() const { return m_real; }
    // 70: the "d" and "t" texts, kept apart for replies with the name prefix.
    const std::string& GetDateText(bool named) const { return named ? m_text70dNamed : m_text70d; }
    const std::string& GetTimeText(bool named) const { return named ? m_text70tNamed : m_text70t; }
    // 98: the "d" and "t" texts.
    const std::string& GetSecondDateText() const { return m_text98d; }
    const std::string& GetSecondTimeText() const { return m_text98t; }
    // 81: the profile values in reply order, as texts.
    const std::vector<std::string>& GetProfile() const { return m_profile; }
    const std::list<RssChannel>& GetChannels(int32_t list) const { return list == 0 ? m_channels : m_secondChannels; }

private:
    bool ReadNamePrefix(class XPlayerFields& fields, std::string_view payload, bool acceptUn = false);

    std::string m_name;
    std::string m_text53, m_text58, m_text89, m_text99, m_text205, m_text65, m_text101, m_text90, m_text90Short;
    std::string m_textA, m_textB;
    std::string m_text70d, m_text70t, m_text70dNamed, m_text70tNamed, m_text98d, m_text98t;
    std::vector<std::string> m_profile;
    int32_t m_int69 = 0, m_int90 = 0, m_int67a = 0, m_int67b = 0, m_int64t = 0, m_int64a = 0;
    std::string m_key64, m_text64;
    double m_real = 0.0;
    std::vector<Record> m_records63, m_records103;
    std::list<RssChannel> m_channels, m_secondChannels;
    int32_t m_mode = -1;
};

class KVXPlayerUserFriend : public KVXPlayerWebComponent {
public:
    static constexpr size_t kTextLimit = 127;
    struct Friend {
        std::string name, second, third;
        double real = 0.0;
        int32_t a = 0, b = 0;
        int32_t value4 = 0, value5 = 0;
        std::string text6;
        int32_t value7 = 0;
        std::string code8, text9, text10;
    };

    KVXPlayerUserFriend();

    int32_t sendGetUserFriends(int32_t a, int32_t c);
    int32_t sendAddUserFriend(const char* friendName, const char* message, bool useUn);

    int32_t OnSuccess(int32_t functionId) override;
    void ParseReply(int32_t functionId, std::string_view payload);

    int32_t GetFriendCount() const { return m_count; }
    const char* GetFriendName(int32_t index) const;
    const char* GetFriendSecondText(int32_t index) const;
    int32_t GetFriendValue5(int32_t index) const;
    const std::vector<Friend>& GetFriends() const { return m_friends; }

private:
    int32_t m_count = 0;
    std::vector<Friend> m_friends;
};
