// Posted messages: the record slot and its handler.
#include "qzsobexc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the one-record slot that posting fills and the handler that runs after a post. A post
// puts its own copy of the record in gQZSobException and then calls the handler with a null
// argument, so a handler learns what happened by reading the slot. Slot and handler are global and
// are reset after each test. The list of handled texts is not, so a test that uses it clears it
// first.
class QZSobExceptionTest : public testing::Test {
protected:
    void TearDown() override { QZSobExceptionReset(); }
};

std::vector<std::string> gHandled;
void handle(void* arg) {
    // The handler reads the slot; it is called with no argument.
    EXPECT_EQ(arg, nullptr);
    // A failed ASSERT returns from this handler only, not from the test that posted; it is here to
    // keep the lines below from reading through a null slot.
    ASSERT_NE(gQZSobException, nullptr);
    const char* kind = gQZSobException->type();
    // Compares addresses, not characters. This works because every record of a kind returns the
    // same shared tag pointer.
    std::string tag = kind == kQZSobMessage   ? "M"
                      : kind == kQZSobWarning ? "W"
                      : kind == kQZSobError   ? "E"
                                              : "?";
    const char* text = gQZSobException->getText();
    gHandled.push_back(tag + ":" + (text ? text : "(null)"));
}

TEST_F(QZSobExceptionTest, KindTagsAreSharedPointers) {
    QZSobExceptionMessage m1, m2;
    QZSobExceptionWarning w;
    EXPECT_EQ(m1.type(), m1.type());
    EXPECT_EQ(m1.type(), m2.type());
    EXPECT_EQ(m1.type(), kQZSobMessage);
    EXPECT_EQ(w.type(), kQZSobWarning);
    EXPECT_STREQ(kQZSobMessage, "message");
    EXPECT_STREQ(kQZSobWarning, "warning");
    EXPECT_STREQ(kQZSobError, "error");
    std::unique_ptr<QZSobException> clone(w.clone());
    EXPECT_EQ(clone->type(), kQZSobWarning);
}

TEST_F(QZSobExceptionTest, SetCopiesTheText) {
    char text[] = "missing parameter";
    int owner = 0;
    QZSobExceptionMessage record;
    EXPECT_EQ(record.getText(), nullptr);
    record.set(text, &owner);
    EXPECT_NE(record.getText(), text);
    EXPECT_STREQ(record.getText(), "missing parameter");
    EXPECT_EQ(record.getSource(), &owner);
    text[0] = 'M';
    EXPECT_STREQ(record.getText(), "missing parameter");
    // The source text here is the record's own buffer, so set has to copy it before giving up the
    // old one.
    record.set(record.getText(), nullptr); // its own text
    EXPECT_STREQ(record.getText(), "missing parameter");
    EXPECT_EQ(record.getSource(), nullptr);

    std::unique_ptr<QZSobException> clone(record.clone());
    EXPECT_NE(clone->getText(), record.getText());
    EXPECT_STREQ(clone->getText(), "missing parameter");
    clone.reset();
    EXPECT_STREQ(record.getText(), "missing parameter");

    record.set(nullptr, &owner);
    EXPECT_EQ(record.getText(), nullptr);
    clone.reset(record.clone());
    EXPECT_EQ(clone->getText(), nullptr);
    EXPECT_EQ(clone->getSource(), &owner);
}

TEST_F(QZSobExceptionTest, PostWithoutHandlerOnlyReplacesTheRecord) {
    int owner = 0;
    EXPECT_EQ(gQZSobException, nullptr);
    {
        // The record dies at the end of this block, so the reads below succeed only if the post
        // stored a copy.
        QZSobExceptionMessage record;
        record.set("first", &owner);
        QZSobExceptionPost(record);
    }
    // The posted record outlives the poster's.
    ASSERT_NE(gQZSobException, nullptr);
    EXPECT_STREQ(gQZSobException->getText(), "first");
    EXPECT_EQ(gQZSobException->getSource(), &owner);
    QZSobExceptionPostWarning("second", nullptr);
    EXPECT_EQ(gQZSobException->type(), kQZSobWarning);
    EXPECT_STREQ(gQZSobException->getText(), "second");
    EXPECT_EQ(gQZSobExceptionHandler, nullptr);
}

TEST_F(QZSobExceptionTest, HandlerRunsAfterEachPost) {
    gHandled.clear();
    {
        // The link is destroyed before the first post; the handler setting must therefore hold its
        // own copy of it.
        QZLinkToFct link(handle);
        QZSobExceptionSetHandler(&link);
    }
    QZSobExceptionPostMessage("made RText", nullptr);
    QZSobExceptionPostWarning(nullptr, nullptr);
    // Posting the record in the slot itself.
    QZSobExceptionPost(*gQZSobException);
    EXPECT_EQ(gHandled, (std::vector<std::string>{"M:made RText", "W:(null)", "W:(null)"}));

    // Another handler replaces the first; removing it leaves posts unhandled.
    QZLinkToFct none(nullptr);
    // A link without a function still counts as a handler, but the post that follows runs nothing
    // and gHandled stays at three entries.
    QZSobExceptionSetHandler(&none);
    QZSobExceptionPostMessage("unseen", nullptr);
    QZSobExceptionSetHandler(nullptr);
    EXPECT_EQ(gQZSobExceptionHandler, nullptr);
    QZSobExceptionPostMessage("unseen", nullptr);
    EXPECT_EQ(gHandled.size(), 3u);

    QZSobExceptionReset();
    EXPECT_EQ(gQZSobException, nullptr);
    EXPECT_EQ(gQZSobExceptionHandler, nullptr);
}

// Posts while its own post is still being handled. The nested post replaces the record but must
// not call this function again, or it would recurse without end.
void postAgain(void*) {
    gHandled.push_back(gQZSobException->getText());
    QZSobExceptionPostWarning("from the handler", nullptr);
}

TEST_F(QZSobExceptionTest, PostFromTheHandlerIsNotHandledAgain) {
    gHandled.clear();
    QZLinkToFct link(postAgain);
    QZSobExceptionSetHandler(&link);
    QZSobExceptionPostMessage("outer", nullptr);
    EXPECT_EQ(gHandled, (std::vector<std::string>{"outer"}));
    EXPECT_STREQ(gQZSobException->getText(), "from the handler");
    // The bar on nested handling ends with the outer post: this one reaches the handler again and
    // adds "next".
    QZSobExceptionPostMessage("next", nullptr);
    EXPECT_EQ(gHandled, (std::vector<std::string>{"outer", "next"}));
}

} // namespace
