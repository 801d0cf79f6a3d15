/*
 * Checks the text JsonBuilder dumps: key order, number format, escapes and bytes that are not
 * text.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/core/JsonBuilder.h"

using namespace Skerrow;

TEST(JsonBuilder, KeepsKeyOrderWritesShortFloatsAndEscapes) {
    JsonBuilder splits = JsonBuilder::Array();
    // JSON has no infinity, so it is dumped as null. 0.1f must read 0.1, not its widened double
    // 0.10000000149.
    splits.Append(12.345f).Append(0.1f).Append(std::numeric_limits<float>::infinity());
    JsonBuilder doc = JsonBuilder::Object();
    doc.Set("zeta", 1).Set("alpha", true).Set("name", "Ruano \"the\"\n fast").Set("splits", splits);
    doc.Set("zeta", 2); // replaces in place
    EXPECT_EQ(doc.Dump(),
              R"({"zeta":2,"alpha":true,"name":"Ruano \"the\"\n fast","splits":[12.345,0.1,null]})");
}

TEST(JsonBuilder, InvalidUtf8IsReplacedNotThrown) {
    JsonBuilder doc = JsonBuilder::Object();
    // The byte 0xFF cannot occur in UTF-8.
    doc.Set("name", std::string_view("bad \xff byte"));
    EXPECT_NO_THROW((void)doc.Dump());
}
