// Calls of property links: a link replaced or removed while a call runs is kept until no
// call is on the stack, so no callable is destroyed during its own call.
#pragma once

class QZLink;

// Held across every call of a property's link.
struct ScriptCallScope {
    ScriptCallScope();
    ~ScriptCallScope();
    ScriptCallScope(const ScriptCallScope&) = delete;
    ScriptCallScope& operator=(const ScriptCallScope&) = delete;
};

// Deletes the link now, or once the running calls have returned.
void retireLink(QZLink* link);
