// The page parser and the evaluation contract, on page texts.
#include "KVLivePortal/KVLivePage.h"

#include <gtest/gtest.h>

using kvlive::PageDocument;
using kvlive::PageItem;

namespace {

// Parses page texts held in the source and checks what can be read back: script variables through
// Evaluate, the title, texts, links, forms and drawn items, then the address helpers that resolve,
// split and encode. kPage feeds the first two tests, so a change to it moves expectations in both.
// It mixes declarations that count with near misses (a commented one, a function local, a call
// result), which must evaluate to an empty text. The later tests bring their own short inputs, and
// none of them needs a server.
const char* const kPage = R"(<!DOCTYPE html>
<html><head><title> Friends &amp; more </title>
<script type="text/javascript">
  var sButton = "edit-account";
  var iInboxMessages = 12;
  var sNames = ["Ann", 'Bo\"b', "\u00e9"];
  var empty = [];
  // var commented = "no";
  function f() { var inner = "local"; }
  var sEscaped = "a\nb";
  var notContract = someCall();
  var fNumber = -2.5;
</script></head>
<body><h1>Welcome</h1><p>Hello <b>there</b>,   friend</p>
<a href="/kvlive/friends/">Friends list</a>
<a href='info.html'>Info &lt;1&gt;</a>
<form action="/kvlive/login" method="POST">
  <input type="text" name="user" value="me">
  <input type="password" name="pass">
  <input type="hidden" name="token" value="t1">
  <input type="submit" name="go" value="Log in">
</form>
<!-- <a href="/hidden">no</a> -->
</body></html>)";

// Answers are texts even for numbers and arrays, and a name that cannot be resolved gives an empty
// text, not an error. sNames has three entries, so [2] reads the last one while [3] and [-1] give
// an empty text, and the bare name joins the entries with commas. Indexing a plain number gives an
// empty text too.
TEST(PageDocument, EvaluationFollowsTheDeclaredContract) {
    PageDocument doc = PageDocument::Parse(kPage);
    struct Case {
        const char* expression;
        const char* answer;
    } cases[] = {
        {"document.title", "Friends & more"},
        {"sButton", "edit-account"},
        {"iInboxMessages", "12"},
        {"fNumber", "-2.5"},
        {"sNames[0]", "Ann"},
        {"sNames[1]", "Bo\"b"},
        {"sNames[2]", "\xC3\xA9"},
        {"sNames[3]", ""},
        {"sNames[-1]", ""},
        {"sNames", "Ann,Bo\"b,\xC3\xA9"},
        {"empty[0]", ""},
        {"sEscaped", "a\nb"},
        {"undefinedName", ""},
        {"inner", ""},
        {"commented", ""},
        {"notContract", ""},
        {"iInboxMessages[0]", ""},
        {" sButton ; ", "edit-account"},
    };
    for (const Case& c : cases) EXPECT_EQ(doc.Evaluate(c.expression), c.answer) << c.expression;
}

TEST(PageDocument, TitleTextLinksAndForms) {
    PageDocument doc = PageDocument::Parse(kPage);
    EXPECT_EQ(doc.Title(), "Friends & more");
    // The bold tag does not split its paragraph, and the run of blanks before "friend" shrinks to
    // one, so two entries remain. Link texts are kept out of this list.
    EXPECT_EQ(doc.Texts(), (std::vector<std::string>{"Welcome", "Hello there, friend"}));
    ASSERT_EQ(doc.Links().size(), 2u);
    EXPECT_EQ(doc.Links()[0].href, "/kvlive/friends/");
    EXPECT_EQ(doc.Links()[0].text, "Friends list");
    EXPECT_EQ(doc.Links()[1].href, "info.html");
    EXPECT_EQ(doc.Links()[1].text, "Info <1>");
    ASSERT_EQ(doc.Forms().size(), 1u);
    const kvlive::PageForm& form = doc.Forms()[0];
    EXPECT_TRUE(form.post);
    EXPECT_EQ(form.action, "/kvlive/login");
    // The form has four inputs but three fields: the submit button is held apart as submitLabel.
    ASSERT_EQ(form.fields.size(), 3u);
    EXPECT_EQ(form.fields[0].kind, kvlive::PageField::kText);
    EXPECT_EQ(form.fields[0].value, "me");
    EXPECT_EQ(form.fields[1].kind, kvlive::PageField::kPassword);
    EXPECT_EQ(form.fields[2].kind, kvlive::PageField::kHidden);
    EXPECT_EQ(form.submitLabel, "Log in");
    // drawn items in page order; the hidden field is not drawn
    std::vector<PageItem::Kind> kinds;
    for (const PageItem& item : doc.Items()) kinds.push_back(item.kind);
    EXPECT_EQ(kinds, (std::vector<PageItem::Kind>{PageItem::kText, PageItem::kText, PageItem::kLink, PageItem::kLink,
                                                  PageItem::kField, PageItem::kField, PageItem::kSubmit}));
}

// In the entity row, A&#65;&#x42; reads as A, A and B, and the unknown &bogus; stays as typed.
// Code 0 and a code past the Unicode range each become U+FFFD, the bytes EF BF BD. An anchor
// without an href is not counted as a link, while one that is never closed is.
TEST(PageDocument, BrokenPagesGiveWhatCanBeRead) {
    struct Case {
        const char* html;
        const char* title;
        size_t links;
    } cases[] = {
        {"", "", 0},
        {"<title>Open", "Open", 0},
        {"<title>T</title><a href=\"/x\">cut", "T", 1},
        {"<script>var a = \"unterminated", "", 0},
        {"<a href=/plain>x</a><a>no href</a>", "", 1},
        {"< not a tag <title>A&#65;&#x42;&bogus;</title>", "AAB&bogus;", 0},
        {"<title>&#0;&#99999999;</title>", "\xEF\xBF\xBD\xEF\xBF\xBD", 0},
    };
    for (const Case& c : cases) {
        PageDocument doc = PageDocument::Parse(c.html);
        EXPECT_EQ(doc.Title(), c.title) << c.html;
        EXPECT_EQ(doc.Links().size(), c.links) << c.html;
    }
    EXPECT_EQ(PageDocument::Parse("<script>var a = \"unterminated").Evaluate("a"), "");
}

TEST(PageDocument, ALaterDeclarationReplacesAnEarlierOne) {
    // The two script elements share one set of names, and the replacement may change the type from
    // number to text.
    PageDocument doc = PageDocument::Parse("<script>var n = 1;</script><script>var n = \"two\";</script>");
    EXPECT_EQ(doc.Evaluate("n"), "two");
}

// A relative name replaces what follows the last slash of the base path and drops its query,
// "?page=3" keeps the path, "//" takes over only the scheme, and a lone fragment gives the base
// back without it.
TEST(PageUrl, ReferencesResolveAgainstThePage) {
    const char* base = "https://portal.test:8443/kvlive/friends/list?page=2";
    struct Case {
        const char* reference;
        const char* expected;
    } cases[] = {
        {"/kvlive/", "https://portal.test:8443/kvlive/"},
        {"info.html", "https://portal.test:8443/kvlive/friends/info.html"},
        {"?page=3", "https://portal.test:8443/kvlive/friends/list?page=3"},
        {"https://other.test/x", "https://other.test/x"},
        {"//other.test/y", "https://other.test/y"},
        {"#top", "https://portal.test:8443/kvlive/friends/list?page=2"},
    };
    for (const Case& c : cases) EXPECT_EQ(kvlive::ResolvePageUrl(base, c.reference), c.expected) << c.reference;
    EXPECT_EQ(kvlive::ResolvePageUrl("not a url", "/x"), "");

    // Scheme and host are compared in small letters, and a missing port becomes 443 for https.
    kvlive::PageUrlParts parts = kvlive::SplitPageUrl("HTTPS://Portal.Test/a?b");
    EXPECT_TRUE(parts.ok);
    EXPECT_TRUE(parts.https);
    EXPECT_EQ(parts.host, "portal.test");
    EXPECT_EQ(parts.port, 443);
    EXPECT_EQ(parts.pathAndQuery, "/a?b");
    for (const char* bad : {"ftp://h/x", "https://", "https://h:0/", "https://h:70000/", "https://u@h/", "https://h:x/"})
        EXPECT_FALSE(kvlive::SplitPageUrl(bad).ok) << bad;
    EXPECT_EQ(kvlive::FormEncode("a b&c=d/é"), "a+b%26c%3Dd%2F%C3%A9");
}

}  // namespace
