/*
 * Tests how RefPtr counts references on Counted, a type that starts with one reference and deletes
 * itself at zero. Each test acts on a RefPtr and then checks the object's count; the first and
 * second tests also check the gone flag that Release sets just before the delete. Together they
 * cover adopting, retaining, copying, moving, assigning, resetting, the Put and Detach slots, and
 * converting a derived holder to a base one.
 */
#include "platform/base/RefPtr.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using platform::RefPtr;

// A counted object as the device layer's are: born with one reference, gone at zero.
struct Counted {
    int refs = 1;
    bool* gone = nullptr;
    virtual ~Counted() = default;
    int AddRef() { return ++refs; }
    int Release() {
        // Release returns the count left, so a caller can tell whether this call ended the object.
        int left = --refs;
        if (left == 0) {
            // The flag is set before the delete, so the test learns of the end without touching
            // freed memory.
            if (gone) *gone = true;
            delete this;
        }
        return left;
    }
};
struct Derived : Counted {};

TEST(RefPtr, EachHolderKeepsOneReferenceAndReleasesItOnce) {
    bool gone = false;
    auto* raw = new Counted;
    raw->gone = &gone;
    {
        auto a = RefPtr<Counted>::Adopt(raw);
        EXPECT_EQ(raw->refs, 1) << "adopting takes over the creator's reference";
        RefPtr<Counted> b = a;
        EXPECT_EQ(raw->refs, 2) << "a copy holds its own";
        RefPtr<Counted> c = std::move(b);
        EXPECT_EQ(raw->refs, 2) << "a move hands the reference on";
        EXPECT_EQ(b.Get(), nullptr);
        auto d = RefPtr<Counted>::Retain(raw);
        EXPECT_EQ(raw->refs, 3) << "retaining adds one";
        d = c;
        EXPECT_EQ(raw->refs, 3) << "assigning the same object keeps the count";
        d = nullptr;
        EXPECT_EQ(raw->refs, 2) << "clearing releases";
        c.Reset();
        c.Reset();
        EXPECT_EQ(raw->refs, 1) << "a second reset releases nothing";
        // Assigning a to itself through a reference while refs is 1; releasing before retaining
        // would delete the object here.
        auto& same = a;
        a = same;
        EXPECT_EQ(raw->refs, 1) << "self-assignment keeps the object";
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone) << "the last holder's end releases the object";
}

TEST(RefPtr, PutReleasesTheOldObjectAndDetachHandsTheReferenceOut) {
    bool oldGone = false;
    auto* old = new Counted;
    old->gone = &oldGone;
    auto p = RefPtr<Counted>::Adopt(old);
    Counted** slot = p.Put();
    EXPECT_TRUE(oldGone) << "an out-parameter slot starts empty";
    EXPECT_EQ(*slot, nullptr);
    *slot = new Counted;
    Counted* out = p.Detach();
    EXPECT_EQ(p.Get(), nullptr);
    EXPECT_EQ(out->refs, 1);
    // Detach left refs at 1 with the caller, so this one release frees the object.
    EXPECT_EQ(out->Release(), 0);
}

TEST(RefPtr, AHolderOfADerivedTypeConvertsToOneOfItsBase) {
    auto* raw = new Derived;
    auto derived = RefPtr<Derived>::Adopt(raw);
    RefPtr<Counted> base = derived;
    // One reference from Adopt plus one held by base gives 2; the move below hands one on and
    // keeps 2.
    EXPECT_EQ(raw->refs, 2);
    RefPtr<Counted> moved = std::move(derived);
    EXPECT_EQ(raw->refs, 2);
    Counted* plain = base; // users take plain pointers
    EXPECT_EQ(plain, raw);
}

} // namespace
