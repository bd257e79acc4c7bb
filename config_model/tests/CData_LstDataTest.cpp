/*
 * Checks CData_LstData, a list of limited size that owns its records and keeps them ordered by
 * index. A small record type stands in for real data and counts destructions, which makes it
 * visible when the list deletes something. Find, GetFirst, GetNext and RemoveCurrent share one
 * cursor inside the list, so the order of these calls matters. Copying, sorting and filtering are
 * built on the records' own virtual methods.
 */
#include "CData_LstData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A list element with two text columns; counts its destructions.
struct Rec : CData {
    Rec(int index, std::string a = "", std::string b = "") : a(std::move(a)), b(std::move(b)) {
        SetIndexAndName(index, "Rec");
    }
    ~Rec() override { ++destroyed; }
    int MoveFile(int, int) override { return 1; }
    std::string GetText(int n) const override { return n == 0 ? a : n == 1 ? b : CData::GetText(n); }
    CData* NewDeepCopy() const override { return new Rec(*this); }
    // The cast gives null for another record type, which then compares unequal; the base class
    // compares its own part.
    bool operator==(const CData& other) const override {
        auto* o = dynamic_cast<const Rec*>(&other);
        return o && CData::operator==(other) && a == o->a && b == o->b;
    }
    // The argument carries a pointer to a C string. A result of 0 tells the list to drop this
    // record.
    int Transform(intptr_t keepIfContains) override {
        return a.find(reinterpret_cast<const char*>(keepIfContains)) != std::string::npos;
    }
    std::string a, b;
    // Shared by all Rec objects, local ones included, so a test sets it to 0 just before the step
    // it measures.
    static int destroyed;
};
int Rec::destroyed = 0;

// Moves the list's own cursor, so it must not be called in the middle of another walk.
std::vector<int> Indexes(CData_LstData& l) {
    std::vector<int> v;
    for (CData* r = l.GetFirst(); r; r = l.GetNext()) v.push_back(r->GetIndex());
    return v;
}

TEST(CData_LstData, KeepsRecordsInIndexOrderAndReplacesSameIndex) {
    CData_LstData l(10);
    for (int i : {5, 1, 9, 3}) ASSERT_NE(l.Insert(new Rec(i)), nullptr);
    EXPECT_EQ(Indexes(l), (std::vector<int>{1, 3, 5, 9}));

    Rec::destroyed = 0;
    auto* again = new Rec(3, "new");
    EXPECT_EQ(l.Insert(again), again);
    // The old record 3 was deleted by the list; the count stays at 4 because the new one took its
    // place.
    EXPECT_EQ(Rec::destroyed, 1);
    EXPECT_EQ(l.GetCount(), 4u);
    EXPECT_EQ(l.Find(3), again);
}

TEST(CData_LstData, FullListReplacesButRefusesNewIndex) {
    CData_LstData l(3);
    for (int i : {0, 2, 4}) l.Insert(new Rec(i));
    // Local objects serve here because a refused record stays with the caller. If the list kept or
    // deleted one, the test would end in an invalid delete.
    Rec stranger(1);  // middle position
    EXPECT_EQ(l.Insert(&stranger), nullptr);
    Rec behind(7);  // behind the last
    EXPECT_EQ(l.Insert(&behind), nullptr);
    auto* replacement = new Rec(2, "x");
    EXPECT_EQ(l.Insert(replacement), replacement);
    EXPECT_EQ(Indexes(l), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(l.Find(2), replacement);
}

TEST(CData_LstData, RemoveCurrentAfterFindContinuesWithTheNext) {
    CData_LstData l(10);
    for (int i : {1, 5, 6, 8}) l.Insert(new Rec(i));
    CData* five = l.Find(5);
    ASSERT_NE(five, nullptr);
    // Find has set the cursor on this record. Removing hands ownership back, hence the delete that
    // follows.
    EXPECT_EQ(l.RemoveCurrent(), five);
    delete five;
    CData* next = l.GetNext();
    ASSERT_NE(next, nullptr);
    // The cursor must not skip a record after a removal: 6 comes next, not 8.
    EXPECT_EQ(next->GetIndex(), 6);
    EXPECT_EQ(l.GetCount(), 3u);

    EXPECT_EQ(l.Find(4), nullptr);  // a failed Find leaves nothing to remove
    EXPECT_EQ(l.RemoveCurrent(), nullptr);
    EXPECT_EQ(l.GetCount(), 3u);
}

TEST(CData_LstData, IterationEndsWithNullAndStartsOver) {
    CData_LstData l(4);
    EXPECT_EQ(l.GetFirst(), nullptr);
    l.Insert(new Rec(0));
    l.Insert(new Rec(1));
    EXPECT_EQ(Indexes(l), (std::vector<int>{0, 1}));
    EXPECT_EQ(l.GetNext()->GetIndex(), 0);  // the cursor went back to the start
}

TEST(CData_LstData, DeleteFrom) {
    CData_LstData l(10);
    for (int i = 0; i < 5; ++i) l.Insert(new Rec(i));
    EXPECT_EQ(l.DeleteFrom(6), 0);
    EXPECT_EQ(l.GetCount(), 5u);
    Rec::destroyed = 0;
    // Records 3 and 4 go, yet the result is 1: it says whether something was deleted, not how
    // many.
    EXPECT_EQ(l.DeleteFrom(3), 1);
    EXPECT_EQ(Rec::destroyed, 2);
    EXPECT_EQ(Indexes(l), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(l.DeleteFrom(0), 1);
    EXPECT_EQ(l.GetCount(), 0u);
}

TEST(CData_LstData, IndexesCompareUnsigned) {
    CData_LstData l(4);
    l.Insert(new Rec(-1));  // 0xFFFFFFFF sorts last
    l.Insert(new Rec(7));
    EXPECT_EQ(Indexes(l), (std::vector<int>{7, -1}));
}

TEST(CData_LstData, SortedCopyByTwoColumnsEmptyLast) {
    CData_LstData l(10);
    l.Insert(new Rec(0, "Bert", "30"));
    l.Insert(new Rec(1, "", "10"));
    l.Insert(new Rec(2, "anna", "99"));
    l.Insert(new Rec(3, "Bert", "20"));
    l.Insert(new Rec(4, "\xC4rger", "1"));  // Ärger follows A
    std::vector<CData*> sorted = l.SortedCopy(0, 1);
    // Five records and a closing null pointer, which the loop below leaves out.
    ASSERT_EQ(sorted.size(), 6u);
    EXPECT_EQ(sorted.back(), nullptr);
    std::vector<int> order;
    for (size_t i = 0; i + 1 < sorted.size(); ++i) order.push_back(sorted[i]->GetIndex());
    // Case does not count, so "anna" precedes "Bert". The two Berts are settled by the second
    // column, "20" before "30", and the empty name goes last in spite of its "10".
    EXPECT_EQ(order, (std::vector<int>{2, 4, 3, 0, 1}));
    EXPECT_EQ(l.GetCount(), 5u);  // the list still owns them
}

TEST(CData_LstData, DeepCopyIsEqualAndIndependent) {
    CData_LstData l(5);
    l.Insert(new Rec(2, "a"));
    l.Insert(new Rec(4, "b"));
    std::unique_ptr<CData> copy(l.NewDeepCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(*copy == l);
    // Changing the original must not reach the copy, which has records of its own.
    static_cast<Rec*>(l.Find(4))->a = "changed";
    EXPECT_FALSE(*copy == l);
}

TEST(CData_LstData, TransformKeepsTheRecordsThatAnswer) {
    CData_LstData l(5);
    l.Insert(new Rec(0, "keep 1"));
    l.Insert(new Rec(1, "drop"));
    l.Insert(new Rec(2, "keep 2"));
    // The text is handed on to each record's Transform; record 1 answers 0 and is removed.
    EXPECT_EQ(l.Transform(reinterpret_cast<intptr_t>("keep")), 1);
    EXPECT_EQ(Indexes(l), (std::vector<int>{0, 2}));
}

}  // namespace
