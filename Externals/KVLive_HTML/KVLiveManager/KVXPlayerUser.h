// The portal's user component: the five requests the portal sends (trophy list 86, trophy award
// 85, user photo 71, store read 65, store write 66), the user's numeric id, and the parsers of
// the server script's replies that carry data (65 writes the downloaded value through the
// portal manager's store writer).
#pragma once

#include "KVXPlayerWebComponent.h"

#include <functional>
#include <string>
#include <vector>

namespace kvlive {

class KVXPlayerUser : public KVXPlayerWebComponent {
public:
    static constexpr int32_t kArgumentError = -100;

    struct Entry {
        std::string first;
        std::string second;
        int32_t number = 0;
    };
    // Function 64: reset to value -1 and flag off; the "a" part fills the texts and the value.
    struct TrophyRecord {
        int32_t value = -1;
        bool flag = false;
        std::string first;
        std::string second;
    };
    struct Triple {
        double real = 0;
        int32_t first = 0;
        int32_t second = 0;
    };
    struct Profile {
        std::string name;
        std::string text3, text5, text6, text7, text9, text10, text12;
        bool flag4 = false, flag11 = false;
        double value8 = 0;
        int32_t value13 = 0, value14 = 0;
    };
    struct Record90 {
        std::string text;
        std::string code;
        int32_t number = 0;
    };

    // Writes the downloaded store value (the portal manager's SaveFile under its file name); true
    // when it was written.
    using StoreWriter = std::function<bool(const std::string& value)>;
    // Shows an alert text through the portal controller.
    using AlertSink = std::function<void(const std::string& text)>;

    KVXPlayerUser() = default;

    int32_t sendGetGameTrophyList(int32_t page);
    int32_t sendAwardTrophy(const int32_t* ids, int32_t count);
    int32_t sendUploadUserPhoto(const char* data);
    int32_t sendGetUserStoreData(const char* key, const char* userId);
    int32_t sendSetUserStoreData(const char* key, const char* data);

    void SetUserId(const char* text);
    int32_t GetUserId() const;
    const std::string* GetUserIdText() const { return m_hasUserId ? &m_userId : nullptr; }

    void SetStoreWriter(StoreWriter writer) { m_storeWriter = std::move(writer); }
    void SetAlertSink(AlertSink sink) { m_alert = std::move(sink); }

    int32_t OnSuccess(int32_t functionId) override;
    int32_t OnFailure(int32_t functionId) override;

    const std::string& GetReplyName() const { return m_replyName; }
    const std::string& GetStoreValue() const { return m_storeValue; }
    const std::string& GetSuggestedName() const { return m_suggestedName; }
    const std::string& GetText53() const { return m_text53; }
    const std::vector<Entry>& GetList63() const { return m_list63; }
    const TrophyRecord& GetRecord64() const { return m_record64; }
    const Triple& GetTriple67() const { return m_triple67; }
    int32_t GetCounter69() const { return m_counter69; }
    const std::string& GetText70() const { return m_text70; }
    int32_t GetCounter79() const { return m_counter79; }
    const Profile& GetProfile81() const { return m_profile81; }
    const Record90& GetRecord90() const { return m_record90; }
    const std::string& GetText99() const { return m_text99; }
    const std::vector<Entry>& GetList103() const { return m_list103; }

    // The joining rule: a first text beginning with 's' becomes first "-" second with every ':'
    // turned into '@'; any other stays as it is.
    static std::string Join(const std::string& first, const std::string& second);

private:
    // The request's head "f|id|i|game|u|user|"; false when a value would add fields.
    bool Head(int32_t id, std::string& text) const;
    int32_t Refuse(int32_t id);
    // The reply's own fields: after "n|name|" when it starts so (the name kept), else all.
    std::vector<std::string> OwnFields(bool namePrefix);
    static Entry SplitEntry(const std::string& field);

    std::string m_userId;
    bool m_hasUserId = false;
    StoreWriter m_storeWriter;
    AlertSink m_alert;

    std::string m_replyName;
    std::string m_storeValue;
    std::string m_suggestedName;
    std::string m_text53;
    std::vector<Entry> m_list63;
    TrophyRecord m_record64;
    Triple m_triple67;
    int32_t m_counter69 = 0;
    std::string m_text70;
    int32_t m_counter79 = 0;
    Profile m_profile81;
    Record90 m_record90;
    std::string m_text99;
    std::vector<Entry> m_list103;
};

}  // namespace kvlive
