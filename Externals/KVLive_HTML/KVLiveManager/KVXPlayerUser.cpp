/*
 * Builds '|'-separated request texts for five numbered functions and turns replies into typed
 * members. Each send method starts from Head, appends its own fields and hands the text to the
 * base class; a bad argument goes to Refuse and nothing is sent. When a reply arrives, the base
 * reads its kind, number and status, then calls OnSuccess or OnFailure with the cursor on the
 * data. OnSuccess stores the parsed data before the observer is told, so the getters are current
 * inside its callback.
 */
#include "KVXPlayerUser.h"

#include "KVLivePort.h"

#include <cstdlib>

namespace kvlive {

namespace {

constexpr size_t kText127 = 127;

std::string Cut(std::string text, size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

// Empty parts are kept and the result has at least one element: "a||b" gives "a", "", "b", and an
// empty text gives one "". Callers rely on this when they read element 0 unchecked.
std::vector<std::string> SplitAll(std::string_view text, char separator) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        size_t end = text.find(separator, at);
        if (end == std::string_view::npos) {
            out.emplace_back(text.substr(at));
            return out;
        }
        out.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
}

// A value inside a request text: a '|' would add fields of its own.
bool FieldSafe(const std::string& value) { return value.find('|') == std::string::npos; }

}  // namespace

bool KVXPlayerUser::Head(int32_t id, std::string& text) const {
    if (!FieldSafe(m_userName)) return false;
    text = "f|" + std::to_string(id) + "|i|" + std::to_string(m_gameId) + "|u|" + m_userName + "|";
    return true;
}

// The observer hears of the error during the send call itself; the 0 tells the caller that nothing
// was sent, where a sent request returns 1.
int32_t KVXPlayerUser::Refuse(int32_t id) {
    if (m_observer) m_observer->OnRequestFailure(id, kArgumentError);
    return 0;
}

int32_t KVXPlayerUser::sendGetGameTrophyList(int32_t page) {
    std::string text;
    if (!Head(86, text)) return Refuse(86);
    if (page != -1) text += "p|" + std::to_string(page) + "|";
    PortPrint("KVXPlayerUser::sendGetGameTrophyList before String2Blob -> buffer = %s\n", text.c_str());
    return SendByGet(text);
}

int32_t KVXPlayerUser::sendAwardTrophy(const int32_t* ids, int32_t count) {
    std::string text;
    if (!ids || count <= 0 || !Head(85, text)) return Refuse(85);
    std::string list;
    for (int32_t i = 0; i < count; ++i) {
        if (i) list += ",";
        list += std::to_string(ids[i]);
    }
    text += "t|" + list + "|";
    PortPrint("KVXPlayerUser::sendAwardTrophy before String2Blob -> buffer = %s\n", text.c_str());
    return SendByGet(text);
}

int32_t KVXPlayerUser::sendUploadUserPhoto(const char* data) {
    std::string text;
    if (!data || !Head(71, text)) return Refuse(71);
    std::string value = data;
    // A text beginning with 's' may carry the tail that Join appends, so "s12-ab" is cut back to
    // "s12" and held to 63 characters. Other data keeps its full length.
    if (!value.empty() && value[0] == 's') {
        size_t dash = value.find('-');
        if (dash != std::string::npos) value.resize(dash);
        value = Cut(value, 63);
    }
    if (!FieldSafe(value)) return Refuse(71);
    text += "d|" + value + "|";
    PortPrint("KVXPlayerUser::sendUploadUserPhoto before String2Blob -> buffer length = %d\n",
              static_cast<int>(text.size()));
    return SendByPost(text);
}

int32_t KVXPlayerUser::sendGetUserStoreData(const char* key, const char* userId) {
    std::string text;
    // The null checks must come before FieldSafe, which builds a std::string from the pointer.
    if (!key || !Head(65, text) || !FieldSafe(key) || (userId && !FieldSafe(userId))) return Refuse(65);
    // Without a userId the text ends at the key, and SendByGet adds the closing '|'. SendByPost
    // adds none, so its callers write it themselves.
    text += "k|" + std::string(key);
    if (userId) text += "|un|" + std::string(userId) + "|";
    PortPrint("KVXPlayerUser::sendGetUserStoreData before String2Blob -> buffer = %s\n", text.c_str());
    return SendByGet(text);
}

int32_t KVXPlayerUser::sendSetUserStoreData(const char* key, const char* data) {
    std::string text;
    if (!key || !data || !Head(66, text) || !FieldSafe(key) || !FieldSafe(data)) return Refuse(66);
    text += "k|" + std::string(key) + "|d|" + std::string(data) + "|";
    PortPrint("KVXPlayerUser::sendSetUserStoreData before String2Blob -> buffer length= %d\n",
              static_cast<int>(text.size()));
    return SendByPost(text);
}

void KVXPlayerUser::SetUserId(const char* text) {
    // Null clears the id, while an empty text counts as set: GetUserIdText then points to ""
    // instead of returning null.
    m_hasUserId = text != nullptr;
    m_userId = text ? text : "";
}

int32_t KVXPlayerUser::GetUserId() const { return m_hasUserId ? std::atoi(m_userId.c_str()) : 0; }

std::string KVXPlayerUser::Join(const std::string& first, const std::string& second) {
    if (first.empty() || first[0] != 's') return first;
    // The colons are replaced after joining, so both halves are covered: "s:1" and "a:b" give
    // "s@1-a@b".
    std::string joined = first + "-" + second;
    for (char& c : joined)
        if (c == ':') c = '@';
    return joined;
}

// "ann^x^5" gives the texts "ann" and "x" and the number 5. Missing parts keep the defaults, and
// parts after the third are dropped.
KVXPlayerUser::Entry KVXPlayerUser::SplitEntry(const std::string& field) {
    std::vector<std::string> parts = SplitAll(field, '^');
    Entry e;
    e.first = Cut(parts[0], kText127);
    if (parts.size() > 1) e.second = Cut(parts[1], kText127);
    if (parts.size() > 2) e.number = std::atoi(parts[2].c_str());
    return e;
}

// Rest leaves the cursor in place, so the base OnSuccess can still pass the complete data on.
// "n|ann|5|" yields the one field "5" and the reply name "ann"; "n|ann|" yields no fields at all,
// so callers must check an index before using it.
std::vector<std::string> KVXPlayerUser::OwnFields(bool namePrefix) {
    std::vector<std::string> fields = SplitAll(Rest(), '|');
    // A final '|' ends the last field; it opens none.
    if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
    if (namePrefix) {
        m_replyName.clear();
        if (fields.size() >= 2 && fields[0] == "n") {
            m_replyName = Cut(fields[1], 15);
            fields.erase(fields.begin(), fields.begin() + 2);
        }
    }
    return fields;
}

int32_t KVXPlayerUser::OnSuccess(int32_t functionId) {
    // A missing field reads as an empty text, which atoi turns into 0, so a short reply gives
    // defaults instead of an access past the end.
    auto field = [](const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); };
    switch (functionId) {
    case 53:
        m_text53 = Cut(field(OwnFields(false), 1), kText127);
        break;
    case 63: {
        m_list63.clear();
        for (const std::string& f : OwnFields(true))
            if (!f.empty()) m_list63.push_back(SplitEntry(f));
        break;
    }
    case 64: {
        std::vector<std::string> f = OwnFields(true);
        // Reset first so that nothing of an earlier reply survives. "t|1" leaves it reset;
        // "t|0|a|x^y^5" sets the flag, the texts "x" and "y" and the value 5.
        m_record64 = TrophyRecord();
        if (field(f, 0) == "t") {
            int32_t value = std::atoi(field(f, 1).c_str());
            if (value != 1) {
                m_record64.flag = true;
                if (field(f, 2) == "a") {
                    Entry e = SplitEntry(field(f, 3));
                    m_record64.first = e.first;
                    m_record64.second = e.second;
                    m_record64.value = e.number;
                }
            }
        }
        break;
    }
    case 65: {
        m_storeValue = field(OwnFields(true), 0);
        if (m_storeWriter && m_storeWriter(m_storeValue) && m_alert) m_alert("Download done");
        break;
    }
    case 67: {
        std::vector<std::string> parts = SplitAll(field(OwnFields(true), 0), ',');
        m_triple67.real = std::atof(parts[0].c_str());
        m_triple67.first = parts.size() > 1 ? std::atoi(parts[1].c_str()) : 0;
        m_triple67.second = parts.size() > 2 ? std::atoi(parts[2].c_str()) : 0;
        break;
    }
    case 69:
        m_counter69 = std::atoi(field(OwnFields(true), 0).c_str());
        break;
    case 70: {
        // The fields counted from the reply's start: the second and fourth, or with the name
        // prefix the fourth and sixth, which are the own fields 1 and 3 either way.
        std::vector<std::string> f = OwnFields(true);
        m_text70 = Join(Cut(field(f, 1), 63), Cut(field(f, 3), 63));
        break;
    }
    case 79:
        m_counter79 = std::atoi(field(OwnFields(true), 0).c_str());
        break;
    case 81: {
        std::vector<std::string> f = OwnFields(true);
        // Values sit at the odd positions, after labels that are not checked: pair 1 is field 1,
        // pair 2 is field 3, pair 14 is field 27.
        auto value = [&](int pair) { return Cut(field(f, static_cast<size_t>(2 * pair - 1)), kText127); };
        Profile p;
        std::string id = Cut(value(1), 15);
        SetUserId(id.c_str());
        p.name = Cut(value(2), 15);
        p.text3 = value(3);
        p.flag4 = std::atoi(value(4).c_str()) != 0;
        p.text5 = value(5);
        p.text6 = Join(value(6), value(7));
        p.text7 = value(7);
        p.value8 = static_cast<double>(std::atoi(value(8).c_str()));
        p.text9 = value(9);
        p.text10 = value(10);
        p.flag11 = std::atoi(value(11).c_str()) != 0;
        p.text12 = value(12);
        p.value13 = std::atoi(value(13).c_str());
        p.value14 = std::atoi(value(14).c_str());
        m_profile81 = std::move(p);
        break;
    }
    case 90: {
        std::vector<std::string> f = OwnFields(false);
        m_record90.text = field(f, 1);
        m_record90.code = Cut(field(f, 3), 7);
        m_record90.number = std::atoi(field(f, 5).c_str());
        break;
    }
    case 99:
        m_text99 = std::string(Rest());
        break;
    case 103: {
        m_list103.clear();
        for (const std::string& f : OwnFields(false)) {
            Entry e = SplitEntry(f);
            e.first = Join(e.first, e.second);
            m_list103.push_back(std::move(e));
        }
        break;
    }
    default:
        break;
    }
    return KVXPlayerWebComponent::OnSuccess(functionId);
}

// The base version is not called, because it would read another token as the code.
int32_t KVXPlayerUser::OnFailure(int32_t functionId) {
    int32_t code = NextTokenInt();
    // The order of the tests matters, since NextToken moves the cursor: the name is read just for
    // function 11 with code 48, as in "48|u|ann".
    if (functionId == 11 && code == 48 && NextToken() == "u") m_suggestedName = Cut(NextToken(), 16);
    if (m_observer) m_observer->OnRequestFailure(functionId, code);
    return 1;
}

}  // namespace kvlive
