// Request texts with their secrets masked before they are logged.
#include "BaseLib/RequestRedaction.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace request_redaction_test {

using KVBaseLib::RedactRequestText;

// Names match whole and in any case, and keep their spelling: "p" is masked while "pp" and "np"
// are not, and the '-' in "x-access_token" makes it another name. An empty value gets no mask.
TEST(RequestRedaction, Table) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A mask covers just the value and stops at '&', '#', a space, a line end or the closing JSON
    // quote. The escaped quote inside "se\"cret" does not end it, and an unquoted number is masked
    // without adding quotes.
    const Case cases[] = {
        {"GET /login?user=ann&password=s3cret HTTP/1.1\r\n", "GET /login?user=ann&password=*** HTTP/1.1\r\n"},
        {"pass=x&p=y&pp=keep&np=keep", "pass=***&p=***&pp=keep&np=keep"},
        {"new_password=a1&access_token=T0K&nonce=99&data=blob", "new_password=***&access_token=***&nonce=***&data=***"},
        {"a=1&PASSWORD=Up&b=2", "a=1&PASSWORD=***&b=2"},
        {"password=&b=2", "password=&b=2"},
        {"{\"user\":\"ann\",\"password\":\"se\\\"cret\",\"n\":1}", "{\"user\":\"ann\",\"password\":\"***\",\"n\":1}"},
        {"{\"nonce\": 12345, \"data\" : \"x\"}", "{\"nonce\": ***, \"data\" : \"***\"}"},
        {"POST /a HTTP/1.1\r\nHost: h\r\n\r\nuser=u&password=pw", "POST /a HTTP/1.1\r\nHost: h\r\n\r\nuser=u&password=***"},
        {"x-access_token: abc\r\nOther: v\r\n", "x-access_token: abc\r\nOther: v\r\n"},
        {"access_token: abc\r\nOther: v\r\n", "access_token: ***\r\nOther: v\r\n"},
        {"username=pass&passport=1", "username=pass&passport=1"},
        {"", ""},
        {"password", "password"},
        {"p=a#frag", "p=***#frag"},
    };
    for (const Case& c : cases) EXPECT_EQ(RedactRequestText(c.in), c.out) << c.in;
}

}  // namespace request_redaction_test
