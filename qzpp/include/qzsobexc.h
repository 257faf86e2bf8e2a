// Posted messages: a diagnostic text with its source object, posted into one global slot and
// handed to one global handler link. Nothing is thrown: posting is a plain call.
#pragma once

#include "qzlink.h"

#include <memory>

// The kind tags, each stored once: a handler tells kinds apart by comparing the address that
// QZSobException::type answers with these.
inline constexpr char kQZSobMessage[] = "message";
inline constexpr char kQZSobWarning[] = "warning";
inline constexpr char kQZSobError[] = "error";

class QZSobException {
public:
    QZSobException() = default;
    QZSobException(const QZSobException&) = delete;
    QZSobException& operator=(const QZSobException&) = delete;
    virtual ~QZSobException() = default;

    // The record's kind tag (one of the shared tags).
    virtual const char* type() const = 0;
    // A new heap copy with its own copy of the text.
    virtual QZSobException* clone() const = 0;

    // Stores the source and a copy of the text (null stays null).
    void set(const char* text, void* source);

    // The record's own text, or null.
    const char* getText() const { return text.get(); }
    // The object that posted the record, or null; never dereferenced here.
    void* getSource() const { return source; }

protected:
    // Fills a new record with this one's text and source.
    template <class Record> Record* copyInto(Record* record) const {
        record->set(getText(), source);
        return record;
    }

private:
    std::unique_ptr<char[]> text;
    void* source = nullptr;
};

class QZSobExceptionMessage : public QZSobException {
public:
    const char* type() const override { return kQZSobMessage; }
    QZSobException* clone() const override { return copyInto(new QZSobExceptionMessage); }
};

class QZSobExceptionWarning : public QZSobException {
public:
    const char* type() const override { return kQZSobWarning; }
    QZSobException* clone() const override { return copyInto(new QZSobExceptionWarning); }
};

// The latest posted record (owned by the slot) and the handler called after each post (owned
// by the slot); both null at first.
extern QZSobException* gQZSobException;
extern QZLink* gQZSobExceptionHandler;

// Posts a clone of the record into gQZSobException, replacing the one before, then calls the
// handler when one is installed (not again for a post made by the handler itself).
void QZSobExceptionPost(const QZSobException& record);
// Posts a text of the given kind: a QZSobExceptionMessage or QZSobExceptionWarning record.
void QZSobExceptionPostMessage(const char* text, void* source);
void QZSobExceptionPostWarning(const char* text, void* source);
// Stores a clone of the link as the handler (null removes it), deleting the one before.
void QZSobExceptionSetHandler(const QZLink* handler);
// Deletes the handler and the posted record and clears both slots.
void QZSobExceptionReset();
