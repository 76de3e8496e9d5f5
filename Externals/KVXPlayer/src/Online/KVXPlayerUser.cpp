#include "Online/KVXPlayerUser.h"

#include "Online/SlimXml.h"
#include "Online/XPlayerPayload.h"
#include "Online/XPlayerUtils.h"

namespace {

const std::string kEmpty;

std::string Head(int32_t function, int32_t gameId, const char* user) {
    return "f|" + std::to_string(function) + "|i|" + std::to_string(gameId) + "|u|" + (user ? user : "") + "|";
}

}  // namespace

KVXPlayerUser::KVXPlayerUser() {
    Initialize();
    CreateHttpClient();
}

int32_t KVXPlayerUser::sendRetrievalPassword(const char* accountName) {
    if (!accountName || !XPlayerValueIsPlain(accountName)) {
        if (m_listener) m_listener->OnRequestFailure(52, kXPlayerErrorArgument);
        return 0;
    }
    std::string text = Head(52, m_gameId, accountName);
    XPlayerDebugPrint("KVXPlayerUser::sendRetrievalPassword before String2Blob -> buffer = %s\n",
                      XPlayerRedactRequestText(text).c_str());
    return SendByGet(text.c_str());
}

int32_t KVXPlayerUser::OnSuccess(int32_t functionId) {
    ParseReply(functionId, RemainingReply());
    return KVXPlayerWebComponent::OnSuccess(functionId);
}

bool KVXPlayerUser::ReadNamePrefix(XPlayerFields& fields, std::string_view payload, bool acceptUn) {
    XPlayerFields probe(payload);
    std::string_view first = probe.Next();
    if (first != "n" && !(acceptUn && first == "un")) return false;
    fields.Skip(1);
    m_name = fields.NextText(15);
    return true;
}

void KVXPlayerUser::ParseReply(int32_t functionId, std::string_view payload) {
    XPlayerFields fields(payload);
    switch (functionId) {
    case 53:
        fields.Skip(1);
        m_text53 = fields.NextText(127);
        break;
    case 58:
        m_text58 = std::string(payload);
        break;
    case 89:
        if (!payload.empty()) m_text89 = std::string(payload);
        break;
    case 99:
        if (!payload.empty()) m_text99 = std::string(payload);
        break;
    case 205:
        if (!payload.empty()) m_text205 = std::string(payload);
        break;
    case 63:
    case 103: {
        bool prefixed = functionId == 63 && ReadNamePrefix(fields, payload);
        std::vector<Record>& records = functionId == 63 ? m_records63 : m_records103;
        records.clear();
        size_t limit = functionId == 63 ? 127 : 31;
        // The count the separators give (one too many with the prefix); records stop where the payload does.
        size_t count = XPlayerCount(payload, '|') + 1 - (prefixed ? 1 : 0);
        for (size_t i = 0; i < count && !fields.AtEnd(); ++i) {
            XPlayerFields sub(fields.Next(), '^');
            Record r;
            r.first = sub.NextText(limit);
            r.second = sub.NextText(limit);
            r.value = sub.NextInt();
            records.push_back(std::move(r));
        }
        break;
    }
    case 64: {
        bool prefixed = ReadNamePrefix(fields, payload, true);
        XPlayerFields probe = fields;
        if (probe.Next() == "t") {
            fields.Skip(1);
            m_int64t = fields.NextInt();
        } else if (!prefixed) {
            break;
        }
        m_key64 = std::string(fields.Next());
        m_text64 = fields.NextText(15);
        probe = fields;
        if (probe.Next() == "a") {
            fields.Skip(1);
            m_int64a = fields.NextInt();
        }
        break;
    }
    case 65:
        ReadNamePrefix(fields, payload);
        m_text65 = std::string(fields.Next());
        break;
    case 69:
        ReadNamePrefix(fields, payload);
        m_int69 = fields.NextInt();
        break;
    case 101:
        ReadNamePrefix(fields, payload);
        m_text101 = std::string(fields.Next());
        break;
    case 67: {
        ReadNamePrefix(fields, payload);
        XPlayerFields sub(fields.Next(), ',');
        m_real = XPlayerReal(sub.Next());
        m_int67a = sub.NextInt();
        m_int67b = sub.NextInt();
        break;
    }
    case 70:
    case 98: {
        bool prefixed = functionId == 70 && ReadNamePrefix(fields, payload);
        std::string& d = functionId == 98 ? m_text98d : (prefixed ? m_text70dNamed : m_text70d);
        std::string& t = functionId == 98 ? m_text98t : (prefixed ? m_text70tNamed : m_text70t);
        if (fields.Next() == "d") d = fields.NextText(functionId == 70 ? 31 : std::string::npos);
        if (fields.Next() == "t") t = fields.NextText(functionId == 70 ? 31 : std::string::npos);
        break;
    }
    case 81:
        ReadNamePrefix(fields, payload);
        m_profile.clear();
        for (size_t i = 0; i < kProfileValues && !fields.AtEnd(); ++i) {
            fields.Skip(1);
            m_profile.emplace_back(fields.NextText(i == 0 ? 15 : 127));
        }
        break;
    case 84:
        if (m_mode == 0) {
            m_textA = std::string(payload);
        } else if (m_mode == 1) {
            m_textB = std::string(payload);
        } else if (m_mode == 2) {
            fields.Skip(1);
            m_textB = std::string(fields.Next());
            fields.Skip(1);
            m_textA = std::string(fields.Next());
        }
        break;
    case 88:
    case 204: {
        std::list<RssChannel>& channels = functionId == 88 ? m_channels : m_secondChannels;
        channels.clear();
        slim::XmlDocument doc;
        if (doc.loadFromMemory(payload.data(), payload.size()) == 1) {
            if (const slim::XmlNode* rss = doc.findChild("rss")) rss::read(channels, rss);
        } else {
            XPlayerDebugPrint("KVXPlayerUser::OnSuccess feed reply %d is not a document\n", functionId);
        }
        break;
    }
    case 90:
        fields.Skip(1);
        m_text90 = std::string(fields.Next());
        fields.Skip(1);
        m_text90Short = fields.NextText(7);
        fields.Skip(1);
        m_int90 = fields.NextInt();
        break;
    default:
        break;
    }
}

const std::string& KVXPlayerUser::GetText(int32_t functionId) const {
    switch (functionId) {
    case 53: return m_text53;
    case 58: return m_text58;
    case 89: return m_text89;
    case 99: return m_text99;
    case 205: return m_text205;
    case 64: return m_text64;
    case 65: return m_text65;
    case 101: return m_text101;
    case 90: return m_text90;
    case 70: return m_text70d;
    case 98: return m_text98d;
    default: return kEmpty;
    }
}

int32_t KVXPlayerUser::GetInteger(int32_t functionId) const {
    switch (functionId) {
    case 69: return m_int69;
    case 90: return m_int90;
    case 64: return m_int64t;
    case 67: return m_int67a;
    default: return 0;
    }
}

KVXPlayerUserFriend::KVXPlayerUserFriend() {
    Initialize();
    CreateHttpClient();
}

int32_t KVXPlayerUserFriend::sendGetUserFriends(int32_t a, int32_t c) {
    std::string text = Head(61, m_gameId, GetUserName()) + "a|" + std::to_string(a) + "|c|" + std::to_string(c) + "|";
    XPlayerDebugPrint("KVXPlayerUserFriend::sendGetUserFriends before String2Blob -> buffer = %s\n",
                      XPlayerRedactRequestText(text).c_str());
    return SendByGet(text.c_str());
}

int32_t KVXPlayerUserFriend::sendAddUserFriend(const char* friendName, const char* message, bool useUn) {
    if (!friendName || !XPlayerValueIsPlain(friendName) || !XPlayerValueIsPlain(message)) {
        if (m_listener) m_listener->OnRequestFailure(59, kXPlayerErrorArgument);
        return 0;
    }
    std::string text = Head(59, m_gameId, GetUserName()) + (useUn ? "un|" : "n|") + friendName + "|";
    if (message) text += std::string("m|") + message + "|";
    XPlayerDebugPrint("KVXPlayerUserFriend::sendAddUserFriend before String2Blob -> buffer = %s\n",
                      XPlayerRedactRequestText(text).c_str());
    return SendByGet(text.c_str());
}

int32_t KVXPlayerUserFriend::OnSuccess(int32_t functionId) {
    ParseReply(functionId, RemainingReply());
    return KVXPlayerWebComponent::OnSuccess(functionId);
}

void KVXPlayerUserFriend::ParseReply(int32_t functionId, std::string_view payload) {
    XPlayerFields fields(payload);
    if (functionId == 73) {
        m_friends.clear();
        m_count = fields.NextInt();
        if (m_count < 0) m_count = 0;
        return;
    }
    if (functionId != 61) return;
    m_friends.clear();
    fields.Skip(1);
    int32_t count = fields.NextInt();
    fields.Skip(1);
    // A count beyond the records sent keeps only the records there are.
    for (int32_t i = 0; i < count && !fields.AtEnd(); ++i) {
        XPlayerFields sub(fields.Next(), '^');
        Friend f;
        f.name = sub.NextText(kTextLimit);
        f.second = sub.NextText(kTextLimit);
        f.third = sub.NextText(kTextLimit);
        XPlayerFields numbers(sub.Next(), ',');
        f.real = XPlayerReal(numbers.Next());
        f.a = numbers.NextInt();
        f.b = numbers.NextInt();
        f.value4 = sub.NextInt();
        f.value5 = sub.NextInt();
        f.text6 = sub.NextText(kTextLimit);
        f.value7 = sub.NextInt();
        f.code8 = sub.NextText(2);
        f.text9 = sub.NextText(31);
        f.text10 = sub.NextText(31);
        m_friends.push_back(std::move(f));
    }
    m_count = static_cast<int32_t>(m_friends.size());
}

const char* KVXPlayerUserFriend::GetFriendName(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_friends.size() ? m_friends[static_cast<size_t>(index)].name.c_str() : nullptr;
}
const char* KVXPlayerUserFriend::GetFriendSecondText(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_friends.size() ? m_friends[static_cast<size_t>(index)].second.c_str() : nullptr;
}
int32_t KVXPlayerUserFriend::GetFriendValue5(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_friends.size() ? m_friends[static_cast<size_t>(index)].value5 : -1;
}
