/*
 * Pins down the slot, growth and search rules of the three pointer containers. CLst_Ptr has a
 * fixed number of slots whose indexes stay put, CLst_StrPtr grows by a step and keeps the order of
 * adding, and CMap_StrPtr finds a key whatever its case. The string containers give back the
 * pointers they were given, so the tests compare addresses and the key texts must outlive the
 * lookups.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CLst_Ptr.h"
#include "CLst_StrPtr.h"
#include "CMap_StrPtr.h"
#include "TraceCapture.h"

TEST(CLst_Ptr, SlotsFillFreeAndReuse) {
    CLst_Ptr list(8);
    int objects[9];
    for (int i = 0; i < 8; ++i) EXPECT_EQ(list.Add(&objects[i]), &objects[i]);
    EXPECT_EQ(list.Add(&objects[8]), nullptr);  // full
    // Removing empties slot 2 without moving the others, and the next Add takes that slot. An
    // object's index therefore holds for as long as it is in the list.
    EXPECT_EQ(list.Remove(&objects[2]), &objects[2]);
    EXPECT_EQ(list.Remove(&objects[2]), nullptr);  // no longer there
    EXPECT_EQ(list.GetAt(2), nullptr);
    EXPECT_EQ(list.Add(&objects[8]), &objects[8]);
    EXPECT_EQ(list.IndexOf(&objects[8]), 2);
    EXPECT_EQ(list.IndexOf(&objects[2]), -1);
    EXPECT_EQ(list.GetAt(8), nullptr);
    EXPECT_EQ(list.GetAt(7), &objects[7]);
    EXPECT_EQ(list.Add(nullptr), nullptr);
}

TEST(CLst_Ptr, NoSlotsMeansNoAdd) {
    CLst_Ptr list(0);
    int x;
    EXPECT_EQ(list.Add(&x), nullptr);
    EXPECT_EQ(list.GetAt(0), nullptr);
}

TEST(CLst_Ptr, DumpTracesEverySlot) {
    TRACE_OF(trace, [] {
        CLst_Ptr list(3);
        static int x;
        list.Add(&x);
        list.Dump();
    });
    size_t lines = 0;
    // Moving on by one after each hit keeps find from reporting the same place forever. Three
    // lines for one stored pointer show that empty slots are traced too.
    for (size_t p = 0; (p = trace.find("CLst_Ptr: ", p)) != std::string::npos; ++p) ++lines;
    EXPECT_EQ(lines, 3u) << trace;
}

TEST(CLst_StrPtr, GrowsByStepAndKeepsOrder) {
    CLst_StrPtr list(2, 3);
    const char* texts[] = {"a", "b", "c", "d", "e", "f"};
    EXPECT_EQ(list.Add(texts[0]), 1);
    EXPECT_EQ(list.Add(texts[1]), 1);
    EXPECT_EQ(list.GetCapacity(), 2u);
    EXPECT_EQ(list.Add(texts[2]), 1);
    // The third text no longer fits into 2, so one step of 3 gives 5; the sixth gives 8.
    EXPECT_EQ(list.GetCapacity(), 5u);
    for (int i = 3; i < 6; ++i) list.Add(texts[i]);
    EXPECT_EQ(list.GetCapacity(), 8u);
    ASSERT_EQ(list.GetCount(), 6u);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(list.GetAt(i), texts[i]);
    EXPECT_EQ(list.GetAt(6), nullptr);
}

// With a step of 0 a full list can't grow, so Add returns 0 and the count stays as it was.
TEST(CLst_StrPtr, StepZeroRefusesInsteadOfOverrunning) {
    CLst_StrPtr list(1, 0);
    EXPECT_EQ(list.Add("a"), 1);
    EXPECT_EQ(list.Add("b"), 0);
    EXPECT_EQ(list.GetCount(), 1u);
    CLst_StrPtr empty(0, 0);
    EXPECT_EQ(empty.Add("a"), 0);
}

TEST(CMap_StrPtr, LookupIgnoresCaseAndSortsAgainAfterAdd) {
    CMap_StrPtr map(2, 2);
    std::vector<std::string> keys = {"Version_00000000", "basic_00000000", "Key_0000003D"};
    // The third key goes beyond the initial size of 2, so this also covers growing.
    for (size_t i = 0; i < keys.size(); ++i) map.Add(keys[i].c_str(), int32_t(10 * i));
    int32_t v = -1;
    EXPECT_EQ(map.Lookup("BASIC_00000000", v), keys[1].c_str());
    EXPECT_EQ(v, 10);
    EXPECT_EQ(map.Lookup("key_0000003d", v), keys[2].c_str());
    EXPECT_EQ(v, 20);
    // A failed lookup must leave the caller's value alone, which the -1 makes visible.
    v = -1;
    EXPECT_EQ(map.Lookup("Missing", v), nullptr);
    EXPECT_EQ(v, -1);
    std::string later = "Alarm_00000000";
    map.Add(later.c_str(), 99);
    EXPECT_EQ(map.Lookup("ALARM_00000000", v), later.c_str());
    EXPECT_EQ(v, 99);
    EXPECT_EQ(map.Lookup("Version_00000000", v), keys[0].c_str());
    EXPECT_EQ(v, 0);
}

// Keys that differ only in case count as equal, yet all are accepted. The first one must still win
// after a further Add, so sorting may not change the order of equal keys.
TEST(CMap_StrPtr, OfEqualKeysTheFirstAddedIsFound) {
    CMap_StrPtr map(4, 4);
    std::string a = "Sec", b = "SEC", c = "sec";
    map.Add(a.c_str(), 1);
    map.Add(b.c_str(), 2);
    int32_t v = 0;
    EXPECT_EQ(map.Lookup("sEc", v), a.c_str());
    map.Add(c.c_str(), 3);
    EXPECT_EQ(map.Lookup("sEc", v), a.c_str());
    EXPECT_EQ(v, 1);
}

// Whole keys are compared: "Key_1" must not find "Key_10", and "Key_", the start of both, finds
// nothing.
TEST(CMap_StrPtr, PrefixesAreDifferentKeys) {
    CMap_StrPtr map(4, 1);
    std::string a = "Key_1", b = "Key_10";
    map.Add(b.c_str(), 10);
    map.Add(a.c_str(), 1);
    int32_t v = 0;
    EXPECT_EQ(map.Lookup("key_1", v), a.c_str());
    EXPECT_EQ(v, 1);
    EXPECT_EQ(map.Lookup("Key_", v), nullptr);
    CMap_StrPtr full(1, 0);
    EXPECT_EQ(full.Add(a.c_str(), 1), 1);
    EXPECT_EQ(full.Add(b.c_str(), 2), 0);
}
