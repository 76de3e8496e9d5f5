// Online messages: sending, the message lists, the 6 by 3 table and the stored payloads.
#pragma once

#include "Online/KVXPlayerComponent.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KVXPlayerMessage : public KVXPlayerWebComponent {
public:
    static constexpr size_t kTextLimit = 127;

    struct Message {
        int32_t id = 0;
        int32_t value = 0;
        std::array<std::string, 4> texts;
        bool flag = false;
    };
    struct Note {
        int32_t value = 0;
        std::array<std::string, 4> texts;
    };

    KVXPlayerMessage();

    // Type 8 needs only the text (l and o go empty); other types need the text, l and a non-empty
    // o, and type 1 is refused. A refusal is reported as (77, -100) and sends nothing.
    int32_t SendOnlineMessage(const char* text, int32_t type, const char* l, const char* o, bool useUn);

    int32_t OnSuccess(int32_t functionId) override;
    void ParseReply(int32_t functionId, std::string_view payload);

    const std::vector<Message>& GetMessages() const { return m_messages; }
    const std::vector<Note>& GetNotes() const { return m_notes; }
    const std::array<std::array<int32_t, 3>, 6>& GetTable() const { return m_table; }
    const std::string& GetPayloadCopy() const { return m_payloadCopy; }
    int32_t GetValue() const { return m_value; }

private:
    std::vector<Message> m_messages;
    std::vector<Note> m_notes;
    std::array<std::array<int32_t, 3>, 6> m_table{};
    std::string m_payloadCopy;
    int32_t m_value = 0;
};
