// The request encoding's 64 characters, value 0 first: the URL-safe characters of RFC 4648, so
// an encoded request needs no escaping in a query or a form body. The player client, the
// portal's client and the test servers all read this one table.
#pragma once

inline constexpr char kXPlayerBlobAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
static_assert(sizeof(kXPlayerBlobAlphabet) == 65, "64 characters and the terminator");
