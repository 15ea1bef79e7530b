// An owned QObject that also has a Qt parent: whichever of the two ends
// first takes it down, and the other finds it gone (the sanitized run fails
// on a second delete or a leak).
#include "foundation/OwnedObject.h"

#include <QtCore/QObject>

#include <gtest/gtest.h>

#include <memory>

namespace tb {

TEST(OwnedObject, TheOwnerOrTheParentWhicheverEndsFirstTakesTheObjectDown)
{
    {
        SCOPED_TRACE("the owner ends first");
        QObject parent;
        QPointer<QObject> watch;
        {
            const TOwnedObject<QObject> owned(new QObject(&parent));
            watch = owned.get();
        }
        EXPECT_TRUE(watch.isNull());
        EXPECT_TRUE(parent.children().isEmpty());
    }
    {
        SCOPED_TRACE("the parent ends first");
        TOwnedObject<QObject> owned;
        {
            QObject parent;
            owned.reset(new QObject(&parent));
            EXPECT_NE(owned.get(), nullptr);
        }
        EXPECT_EQ(owned.get(), nullptr);
        owned.reset();  // nothing left to delete
    }
    {
        SCOPED_TRACE("reset holds the new one and ends the old one");
        auto* first = new QObject;
        QPointer<QObject> watch = first;
        TOwnedObject<QObject> owned(first);
        auto* second = new QObject;
        owned.reset(second);
        EXPECT_TRUE(watch.isNull());
        EXPECT_EQ(owned.get(), second);
    }
    {
        SCOPED_TRACE("released, it is left alone");
        auto kept = std::make_unique<QObject>();
        TOwnedObject<QObject> owned(kept.get());
        EXPECT_EQ(owned.release(), kept.get());
    }
}

}  // namespace tb
