// The class registry: class names with their factories and creation handlers, and the
// component libraries that add classes at run time.
#include "qzalert.h"
#include "qzscrptb.h"
#include "scriptcalls.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/resources.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

QZSR* QZSR::lastFound = nullptr;

namespace {

// Lives to the end of the process: records of other modules (and of component libraries)
// are destroyed after the program's statics, in no order this module controls.
QZList<QZSR>& records() {
    static QZList<QZSR>* list = new QZList<QZSR>;
    return *list;
}

bool autoLoadOn = true;

bool sameBlind(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

constexpr std::string_view kExtension = ".qcm";
// Far below the file-name limit of the file system.
constexpr std::size_t kMaxClassName = 200;

bool isIdentifier(std::string_view text) {
    if (text.empty() || text.size() > kMaxClassName)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// The class of a library name: "Name" or "Name.qcm" (any letter case of the extension);
// empty for anything else, so that no text can name a file outside the component folder.
std::string_view componentClass(std::string_view name) {
    const std::size_t dot = name.find('.');
    std::string_view cls = name.substr(0, dot);
    if (dot != std::string_view::npos && !sameBlind(name.substr(dot), kExtension))
        return {};
    return isIdentifier(cls) ? cls : std::string_view{};
}

// The names in a folder that match a pattern, in name order.
std::vector<std::string> listFolder(const std::string& folder, const char* pattern) {
    std::vector<std::string> names;
    win::WIN32_FIND_DATAA entry;
    win::HANDLE find = win::FindFirstFileA((folder + '/' + pattern).c_str(), &entry);
    if (find == win::INVALID_HANDLE_VALUE)
        return names;
    do
        names.emplace_back(entry.cFileName);
    while (win::FindNextFileA(find, &entry));
    win::FindClose(find);
    return names;
}

// Loads <folder>/<cls>.qcm, the file name matched without regard to case as every file name
// of the program is; answers the handle or null.
win::HMODULE openComponent(std::string_view cls) {
    const std::string folder = QZSR::componentFolder();
    if (folder.empty())
        return nullptr;
    std::string file(cls);
    file += kExtension;
    if (win::HMODULE module = win::LoadLibraryA((folder + '/' + file).c_str()))
        return module;
    // The listing of a name without wildcards holds every spelling of it.
    for (const std::string& match : listFolder(folder, file.c_str())) {
        if (win::HMODULE module = win::LoadLibraryA((folder + '/' + match).c_str()))
            return module;
    }
    return nullptr;
}

void loadOne(std::string_view cls) {
    if (QZSR::lookUp(cls))
        return;
    QZList<QZSR>& list = records();
    const QZListElement<QZSR>* before = list.getTail();
    win::HMODULE module = openComponent(cls);
    if (module == nullptr)
        return;
    QZSR* record = QZSR::lookUp(cls);
    if (record == nullptr) {
        // A plug-in fault ends nothing: it is reported and the library goes again.
        std::string text = "Component registration failure: ";
        text += cls;
        text += kExtension;
        text += " registers no class ";
        text += cls;
        win::FreeLibrary(module);
        QZAlert(text.c_str(), kQZAlertStyle, nullptr);
        return;
    }
    // Every record the library added belongs to it.
    for (const QZListElement<QZSR>* e = before ? before->next : list.getHead(); e; e = e->next)
        e->data->module = module;
    record->module = module;
}

} // namespace

QZSR::QZSR(const char* name, QZSFactory factory) : name(name), factory(factory) {
    records().add(this);
}

QZSR::~QZSR() {
    records().remove(this);
    if (lastFound == this)
        lastFound = nullptr;
    retireLink(creationHandler);
    creationHandler = nullptr;
}

const QZList<QZSR>& QZSR::registry() {
    return records();
}

QZSR* QZSR::lookUp(std::string_view className) {
    for (const QZListElement<QZSR>* e = records().getHead(); e; e = e->next) {
        if (e->data->name && sameBlind(e->data->name, className))
            return e->data;
    }
    return nullptr;
}

bool QZSR::find(const char* className) {
    lastFound = nullptr;
    if (className == nullptr)
        return false;
    QZSR* record = lookUp(className);
    if (record == nullptr && autoLoadOn) {
        loadComponents(className);
        // "Name.qcm" names the class Name.
        const std::string_view name(className);
        record = lookUp(name.substr(0, name.find('.')));
    }
    lastFound = record;
    return record != nullptr;
}

bool QZSR::setCreationHandler(const char* className, const QZLink* handler) {
    if (!find(className))
        return false;
    QZSR* record = lastFound;
    QZLink* old = record->creationHandler;
    record->creationHandler = handler ? handler->clone() : nullptr;
    retireLink(old);
    return true;
}

void QZSR::setAutoLoad(bool on) {
    autoLoadOn = on;
}

bool QZScriptableObject::getAutoLoad() {
    return autoLoadOn;
}

std::string QZSR::componentFolder() {
    std::string exe(4097, '\0');
    const win::DWORD n = win::GetModuleFileNameA(nullptr, exe.data(), 4097);
    if (n == 0 || n >= 4096)
        return {};
    exe.resize(n);
    const std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return {};
    exe.resize(slash);
    return exe + "/components";
}

void QZSR::loadComponents(const char* className) {
    if (className) {
        const std::string_view cls = componentClass(className);
        if (!cls.empty())
            loadOne(cls);
        return;
    }
    // Every "*.qcm" of the folder, from the last name in order down to the first.
    std::vector<std::string> names;
    const std::string folder = componentFolder();
    for (const std::string& file : folder.empty() ? names : listFolder(folder, "*")) {
        if (file.size() > kExtension.size() &&
            std::string_view(file).substr(file.size() - kExtension.size()) == kExtension &&
            !componentClass(file).empty())
            names.push_back(file);
    }
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        loadOne(componentClass(*it));
}

void QZSR::unloadComponents(const char* className) {
    std::vector<void*> modules;
    for (const QZListElement<QZSR>* e = records().getHead(); e; e = e->next) {
        QZSR* record = e->data;
        if (record->module == nullptr)
            continue;
        if (className && !sameBlind(record->name, className))
            continue;
        if (std::find(modules.begin(), modules.end(), record->module) == modules.end())
            modules.push_back(record->module);
    }
    // Freeing a library destroys its records.
    for (void* module : modules)
        win::FreeLibrary(static_cast<win::HMODULE>(module));
}

QZScriptableObject* QZSR::callFactory() {
    QZScriptableObject::rewindArgs();
    if (factory == nullptr)
        return nullptr;
    QZScriptableObject* object = factory();
    if (object) {
        object->setClassName(name);
        object->registerInterface();
    }
    return object;
}

// ---- creation through the registry

QZScriptableObject* QZScriptableObject::createFilled(const char* className) {
    if (className == nullptr || !QZSR::find(className))
        return nullptr;
    return QZSR::lastFound->callFactory();
}

void QZScriptableObject::splitArgs(std::string_view text) {
    clearArgs();
    std::size_t start = 0;
    for (;;) {
        if (start < text.size() && text[start] == '"') {
            const std::size_t close = text.find('"', start + 1);
            if (close == std::string_view::npos) {
                const std::size_t blank = text.find(' ', start + 1);
                pushArg(text.substr(start + 1, blank == std::string_view::npos
                                                   ? std::string_view::npos
                                                   : blank - start - 1));
                return;
            }
            pushArg(text.substr(start + 1, close - start - 1));
            const std::size_t blank = text.find(' ', close + 1);
            if (blank == std::string_view::npos)
                return;
            start = blank + 1;
            continue;
        }
        const std::size_t blank = text.find(' ', start);
        if (blank == std::string_view::npos) {
            pushArg(text.substr(std::min(start, text.size())));
            return;
        }
        pushArg(text.substr(start, blank - start));
        start = blank + 1;
    }
}

QZScriptableObject* QZScriptableObject::createFromString(const char* className,
                                                         const char* argText) {
    if (className == nullptr || argText == nullptr)
        return nullptr;
    splitArgs(argText);
    return createFilled(className);
}

bool QZScriptableObject::findClass(const char* className) {
    return QZSR::find(className);
}

namespace {

void runCreationHandler(const char* className) {
    if (!QZSR::find(className) || QZSR::lastFound->creationHandler == nullptr)
        return;
    ScriptCallScope scope;
    QZSR::lastFound->creationHandler->call();
}

} // namespace

void QZScriptableObject::copyProperties(QZScriptableObject* source, QZScriptableObject* duplicate) {
    if (source == nullptr || duplicate == nullptr)
        return;
    // A clone link's call may edit lists: walk a copy, skipping properties that died, and
    // stop should either object die.
    std::vector<QZWeak<QZScriptableObjectProperty>> list;
    for (const auto* e = source->properties.getHead(); e; e = e->next)
        list.emplace_back(e->data);
    QZGuard sourceAlive(*source);
    QZGuard duplicateAlive(*duplicate);
    for (const QZWeak<QZScriptableObjectProperty>& property : list) {
        if (!property)
            continue;
        duplicate->addProperty(property->clone(duplicate));
        if (!sourceAlive || !duplicateAlive)
            return;
    }
    duplicate->className = source->className;
    currentObject = duplicate;
    runCreationHandler(duplicate->className);
}

void QZScriptableObject::registerInstance(QZScriptableObject* object, const char* className) {
    currentObject = object;
    if (object == nullptr || className == nullptr || object->className != nullptr)
        return;
    if (!QZSR::find(className))
        return;
    QZSR* record = QZSR::lastFound;
    object->registerInterface();
    object->className = record->name;
    runCreationHandler(record->name);
}
