#include "Online/KVXPlayerMessage.h"

#include "Online/XPlayerPayload.h"
#include "Online/XPlayerUtils.h"

#include <algorithm>

KVXPlayerMessage::KVXPlayerMessage() {
    Initialize();
    CreateHttpClient();
}

int32_t KVXPlayerMessage::SendOnlineMessage(const char* text, int32_t type, const char* l, const char* o, bool useUn) {
    bool ok = text != nullptr;
    if (type == 8) {
        l = "";
        o = "";
    } else {
        ok = ok && type != 1 && l && o && *o;
    }
    ok = ok && XPlayerValueIsPlain(text) && XPlayerValueIsPlain(l) && XPlayerValueIsPlain(o);
    if (!ok) {
        if (m_listener) m_listener->OnRequestFailure(77, kXPlayerErrorArgument);
        return 0;
    }
    std::string request = "f|77|i|" + std::to_string(m_gameId) + "|u|" + (GetUserName() ? GetUserName() : "") +
                          "|t|" + std::to_string(type) + "|l|" + l + "|o|" + o + (useUn ? "|un|" : "|n|") + text + "|";
    XPlayerDebugPrint("[SendOnlineMessage] %s\n", XPlayerRedactRequestText(request).c_str());
    return SendByGet(request.c_str());
}

int32_t KVXPlayerMessage::OnSuccess(int32_t functionId) {
    ParseReply(functionId, RemainingReply());
    return KVXPlayerWebComponent::OnSuccess(functionId);
}

void KVXPlayerMessage::ParseReply(int32_t functionId, std::string_view payload) {
    XPlayerFields fields(payload);
    switch (functionId) {
    case 74:
        for (auto& row : m_table) row = {0, 0, 0};
        for (auto& row : m_table) {
            XPlayerFields sub(fields.Next(), '^');
            sub.Skip(1);
            for (int32_t& cell : row) cell = sub.NextInt();
        }
        break;
    case 75: {
        m_messages.clear();
        fields.Skip(1);
        int32_t count = fields.NextInt();
        fields.Skip(1);
        for (int32_t i = 0; i < count && !fields.AtEnd(); ++i) {
            XPlayerFields sub(fields.Next(), '^');
            Message m;
            m.id = sub.NextInt();
            m.value = sub.NextInt();
            for (std::string& t : m.texts) t = sub.NextText(kTextLimit);
            m.flag = sub.NextInt() != 0;
            m_messages.push_back(std::move(m));
        }
        break;
    }
    case 92: {
        m_notes.clear();
        fields.Skip(1);
        int32_t count = fields.NextInt();
        fields.Skip(1);
        for (int32_t i = 0; i < count && !fields.AtEnd(); ++i) {
            XPlayerFields sub(fields.Next(), '^');
            Note n;
            n.value = sub.NextInt();
            for (std::string& t : n.texts) t = sub.NextText(kTextLimit);
            m_notes.push_back(std::move(n));
        }
        break;
    }
    case 76:
    case 93:
        m_payloadCopy = std::string(payload);
        break;
    case 91:
        m_value = fields.NextInt();
        break;
    default:
        break;
    }
}
