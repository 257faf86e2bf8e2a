// Actions that change another script object at their moment: call a method with parameters,
// or set a data property. Both do their work when started and again when halted, so halting
// a sequence leaves the objects as the halted steps would have.
#pragma once

#include "action.h"

#include <string>
#include <vector>

class VerbAction : public Action {
public:
    VerbAction(QZScriptableObject* target, const char* verb, std::int32_t interruptible);
    ~VerbAction() override;

    void halt() override;
    void start() override;

    void addParameter(const char* text);
    void performVerb();
    QZScriptableObject* getTarget() const { return target; }

    static Action* create(std::int32_t containerInterruptible);

private:
    void objectDeleted();

    QZScriptableObject* target; // not owned; null once destroyed
    // The verb first, then its parameters.
    std::vector<std::string> parameters;
    // Set while the verb runs: work reached again through the verb does nothing.
    bool performing = false;
};

class PropertyAction : public Action {
public:
    PropertyAction(QZScriptableObject* target, const char* property, const char* value,
                   std::int32_t interruptible);
    ~PropertyAction() override;

    void halt() override;
    void start() override;

    void applyProperty();
    QZScriptableObject* getTarget() const { return target; }

    static Action* create(std::int32_t containerInterruptible);

private:
    void objectDeleted();

    QZScriptableObject* target; // not owned; null once destroyed
    std::string property;
    std::string value;
    bool applying = false;
};
