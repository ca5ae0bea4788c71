// Configuration files: a tree of nodes, each with typed values and named children,
// kept on disk as JSON:
//   {"values": {"name": "text" | integer | true/false, ...}, "children": {"name": {...}}}
// Integers are kept as 64-bit patterns: a value written with SetUInt64 of a
// sign-extended number reads back with GetInt32 as that number. A getter fails on a
// value of another kind or out of its range.
//
// Texts are bytes: one that is not valid UTF-8 (an 8-bit face name, say) is kept as
// {"bytes": "<two hex digits per byte>"}, so nothing is lost, while valid UTF-8 stays a
// plain string and older files read and write back unchanged. Value and node names must
// be valid UTF-8: a call with any other name fails and changes nothing.
//
// All open nodes of one file share its tree; the file is written (whole, through a
// temporary file and a rename) when the last of them is released after a change.
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ZelPlatform.h"

namespace zelplatform {
namespace {

using Json = nlohmann::ordered_json;

// Limits the recursion when a file is read. The root has depth 0, so a node at depth 64 is
// accepted and one at 65 makes the whole file invalid.
constexpr int kMaxDepth = 64;

// One value of one kind. Only the fields that go with the kind have a meaning; the others keep
// their defaults.
struct Value {
    enum class Kind { String, Integer, Bool } kind = Kind::String;
    std::string text;
    std::uint64_t bits = 0;
    // Affects only how the bits are written to disk: all bits set is written as -1 when this is
    // set, and as 18446744073709551615 when it is not. The getters look at the bits alone.
    bool isSigned = false;
    bool flag = false;
};

// Vectors keep the order in which names were added, so a file is written back in the order it was
// read. Look-ups are linear, and names stay unique because callers search before they add.
struct Node {
    std::vector<std::pair<std::string, Value>> values;
    std::vector<std::pair<std::string, std::shared_ptr<Node>>> children;

    // The pointer leads into the vector and is good only until that changes, so callers use it
    // while they hold the file's lock.
    Value* FindValue(const std::string& name) {
        for (auto& entry : values)
            if (entry.first == name)
                return &entry.second;
        return nullptr;
    }
    // Returns a share of the node and not a plain pointer, so the caller can go on using it after
    // the lock is released.
    std::shared_ptr<Node> FindChild(const std::string& name) {
        for (auto& entry : children)
            if (entry.first == name)
                return entry.second;
        return nullptr;
    }
};

// One open file and the tree shared by its nodes. It stays in g_files while users is above 0, and
// the last release removes, writes and deletes it.
struct ConfigFile {
    std::string path;
    std::mutex lock; // guards the tree and `dirty`
    std::shared_ptr<Node> root = std::make_shared<Node>();
    bool dirty = false;
    int users = 0; // open nodes; guarded by g_filesLock
};

std::mutex g_filesLock;
// Looked up by the path text as given; the map's pointers are freed by ReleaseFile and not by the
// map.
std::map<std::string, ConfigFile*> g_files;

// --- disk form ---

bool IsValidUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        unsigned char lead = *p++;
        if (lead < 0x80)
            continue;
        int more;
        std::uint32_t code;
        // C0 and C1 are left out because they could only start overlong two-byte forms. That is
        // why the overlong check below needs no case for one continuation byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        // A character cut off by the end of the text is refused here, before the loop reads its
        // missing bytes.
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        p += more;
        // Overlong forms, surrogates and values above U+10FFFF.
        if ((more == 2 && code < 0x800) || (more == 3 && code < 0x10000) ||
            (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
    }
    return true;
}

// The null test must come first, since the call builds a std::string from the pointer. An empty
// name passes.
bool IsValidName(const char* name) {
    return name && IsValidUtf8(name);
}

constexpr char kHexDigits[] = "0123456789abcdef";

Json BytesToJson(const std::string& text) {
    std::string hex;
    hex.reserve(text.size() * 2);
    // Read as unsigned, because a negative char would give a negative index into the digits. The
    // byte 0xE9 becomes "e9".
    for (unsigned char byte : text) {
        hex += kHexDigits[byte >> 4];
        hex += kHexDigits[byte & 0x0F];
    }
    return Json{{"bytes", std::move(hex)}};
}

// Upper-case digits are read too, although only lower-case ones are written. Any other character
// gives -1, which callers must check.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The escaped form of a text: an object with the one member "bytes", an even number of
// hex digits.
bool BytesFromJson(const Json& json, std::string& text) {
    // An object with any other shape is refused, so a damaged value isn't taken for a text.
    if (json.size() != 1 || !json.contains("bytes") || !json["bytes"].is_string())
        return false;
    const auto& hex = json["bytes"].get_ref<const std::string&>();
    if (hex.size() % 2 != 0)
        return false;
    text.clear();
    text.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = HexValue(hex[i]);
        int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        text += static_cast<char>(high << 4 | low);
    }
    return true;
}

// Fills the node as it goes and stops at the first error, which can leave it half filled. On
// failure the caller must drop the whole tree, as AcquireFile does.
bool FromJson(const Json& json, Node& node, int depth) {
    if (!json.is_object() || depth > kMaxDepth)
        return false;
    // Both members are optional: an empty object is a valid node without values or children.
    auto values = json.find("values");
    if (values != json.end()) {
        if (!values->is_object())
            return false;
        for (auto item = values->begin(); item != values->end(); ++item) {
            Value value;
            if (item->is_string()) {
                value.kind = Value::Kind::String;
                value.text = item->get<std::string>();
            } else if (item->is_object()) {
                value.kind = Value::Kind::String;
                if (!BytesFromJson(*item, value.text))
                    return false;
            } else if (item->is_boolean()) {
                value.kind = Value::Kind::Bool;
                value.flag = item->get<bool>();
            } else if (item->is_number_unsigned()) {
                // Must be tested before the general integer case, which is also true for unsigned
                // numbers. The parser stores a number without a minus sign as unsigned, so values
                // above the signed 64-bit range keep all their bits.
                value.kind = Value::Kind::Integer;
                value.bits = item->get<std::uint64_t>();
            } else if (item->is_number_integer()) {
                value.kind = Value::Kind::Integer;
                value.bits = static_cast<std::uint64_t>(item->get<std::int64_t>());
                value.isSigned = true;
            } else {
                // Null, an array or a number with a fraction has no matching kind, and one such
                // value makes the whole file invalid.
                return false;
            }
            node.values.emplace_back(item.key(), std::move(value));
        }
    }
    auto children = json.find("children");
    if (children != json.end()) {
        if (!children->is_object())
            return false;
        for (auto item = children->begin(); item != children->end(); ++item) {
            auto child = std::make_shared<Node>();
            if (!FromJson(*item, *child, depth + 1))
                return false;
            node.children.emplace_back(item.key(), std::move(child));
        }
    }
    return true;
}

Json ToJson(const Node& node) {
    // Set to an empty object because a default Json is null, and FromJson refuses a null member
    // when the file is read again.
    Json values = Json::object();
    for (const auto& [name, value] : node.values) {
        switch (value.kind) {
            case Value::Kind::String:
                if (IsValidUtf8(value.text))
                    values[name] = value.text;
                else
                    values[name] = BytesToJson(value.text);
                break;
            case Value::Kind::Bool:
                values[name] = value.flag;
                break;
            case Value::Kind::Integer:
                if (value.isSigned)
                    values[name] = static_cast<std::int64_t>(value.bits);
                else
                    values[name] = value.bits;
                break;
        }
    }
    Json children = Json::object();
    for (const auto& [name, child] : node.children)
        children[name] = ToJson(*child);
    return Json{{"values", std::move(values)}, {"children", std::move(children)}};
}

bool Load(const std::string& path, Node& root) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        RaiseError(kErrorNotFound, "configuration file not found: " + path);
        return false;
    }
    // With exceptions turned off, a syntax error gives a discarded value, which the next line
    // tests for.
    Json json = Json::parse(file, nullptr, false);
    if (json.is_discarded() || !FromJson(json, root, 0)) {
        RaiseError(kErrorBadData, "configuration file is not valid: " + path);
        return false;
    }
    return true;
}

bool MakeFolders(const std::string& path) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has no parent folder, so nothing is created. Folders that exist already are
    // not an error.
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    if (error) {
        RaiseError(kErrorIo, "cannot create the folder of " + path + ": " + error.message());
        return false;
    }
    return true;
}

void Save(ConfigFile& file) {
    if (!MakeFolders(file.path))
        return;
    // The replace handler keeps dump from throwing on a malformed text, which the default handler
    // would do.
    std::string text = ToJson(*file.root).dump(2, ' ', false, Json::error_handler_t::replace);
    // The temporary file sits beside the target, so the rename stays within one file system and
    // can replace the old file in one step.
    std::string temporary = file.path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text << '\n';
        // Closed before the test because buffered data may only reach the disk now; a full disk
        // would otherwise go unnoticed.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            RaiseError(kErrorIo, "cannot write configuration file " + file.path);
            return;
        }
    }
    if (std::rename(temporary.c_str(), file.path.c_str()) != 0) {
        std::remove(temporary.c_str());
        RaiseError(kErrorIo, "cannot write configuration file " + file.path);
    }
}

// --- open files ---

ConfigFile* AcquireFile(const std::string& path, bool create) {
    std::lock_guard<std::mutex> hold(g_filesLock);
    auto found = g_files.find(path);
    if (found != g_files.end()) {
        ++found->second->users;
        return found->second;
    }
    auto file = std::make_unique<ConfigFile>();
    file->path = path;
    struct stat info;
    bool exists = stat(path.c_str(), &info) == 0;
    // A file that exists is loaded even when creation is asked for, so creating does not empty it.
    // If its content is invalid the call fails and the file is left alone.
    if (exists || !create) {
        if (!Load(path, *file->root))
            return nullptr;
    } else {
        // The folder is made now, so a path that can't be created fails at once and not when the
        // last node is released.
        if (!MakeFolders(path))
            return nullptr;
        file->dirty = true; // a created file exists on disk once released
    }
    file->users = 1;
    // Ownership passes from the unique_ptr to the user count; from here on ReleaseFile deletes the
    // file.
    ConfigFile* opened = file.release();
    g_files.emplace(path, opened);
    return opened;
}

void ReleaseFile(ConfigFile* file) {
    // Held through the save as well, so someone opening the same path at that moment waits and
    // then reads the finished file.
    std::lock_guard<std::mutex> hold(g_filesLock);
    if (--file->users > 0)
        return;
    g_files.erase(file->path);
    // Read without the file's own lock: the last user is gone, and the map no longer hands the
    // file out.
    if (file->dirty)
        Save(*file);
    delete file;
}

// A counted handle to one node. However many references it has, it counts as one user of the file,
// and it gives that up with its last reference.
class CConfigNode final : public IZELConfigNode {
public:
    CConfigNode(ConfigFile* file, std::shared_ptr<Node> node)
        : m_file(file), m_node(std::move(node)) {}

    unsigned AddRef() override { return ++m_references; }
    unsigned Release() override {
        unsigned left = --m_references;
        if (left == 0) {
            // This may delete the file, so m_file can't be used afterwards. The node is shared
            // separately and outlives the call.
            ReleaseFile(m_file);
            delete this;
        }
        return left;
    }

    bool OpenChild(const char* name, IZELConfigNode** out) override {
        return Child(name, out, false);
    }
    bool CreateChild(const char* name, IZELConfigNode** out) override {
        return Child(name, out, true);
    }

    void Clear() override {
        std::lock_guard<std::mutex> hold(m_file->lock);
        m_node->values.clear();
        // A child that is open elsewhere stays usable through its own share, but it is no longer
        // under the root, so later changes to it are not written.
        m_node->children.clear();
        m_file->dirty = true;
    }

    bool GetString(const char* name, zelString* out) override {
        std::lock_guard<std::mutex> hold(m_file->lock);
        const Value* value = Find(name, Value::Kind::String);
        // The value points into the tree, so the lock has to last until Assign returns.
        return value && out && Assign(reinterpret_cast<zelStringData*>(out), value->text);
    }
    bool GetInt32(const char* name, std::int32_t* out) override {
        std::lock_guard<std::mutex> hold(m_file->lock);
        const Value* value = Find(name, Value::Kind::Integer);
        if (!value || !out)
            return false;
        // Reads the bits as signed before checking the range. The pattern 0xFFFFFFFFFFFFFFFB
        // becomes -5 and fits, whichever setter stored it.
        auto number = static_cast<std::int64_t>(value->bits);
        if (number < INT32_MIN || number > INT32_MAX)
            return false;
        *out = static_cast<std::int32_t>(number);
        return true;
    }
    bool GetUInt32(const char* name, std::uint32_t* out) override {
        std::lock_guard<std::mutex> hold(m_file->lock);
        const Value* value = Find(name, Value::Kind::Integer);
        // Compared as an unsigned pattern, so a stored -1 counts as a huge number and fails. The
        // caller's variable is left unchanged.
        if (!value || !out || value->bits > UINT32_MAX)
            return false;
        *out = static_cast<std::uint32_t>(value->bits);
        return true;
    }
    bool GetBool(const char* name, bool* out) override {
        std::lock_guard<std::mutex> hold(m_file->lock);
        const Value* value = Find(name, Value::Kind::Bool);
        if (!value || !out)
            return false;
        *out = value->flag;
        return true;
    }

    bool SetString(const char* name, const char* text) override {
        Value value;
        // A null text is stored as an empty one. The kind isn't set because String is the default.
        value.text = text ? text : "";
        return Store(name, std::move(value));
    }
    bool SetInt64(const char* name, std::int64_t number) override {
        Value value;
        value.kind = Value::Kind::Integer;
        value.bits = static_cast<std::uint64_t>(number);
        value.isSigned = true;
        return Store(name, std::move(value));
    }
    bool SetUInt64(const char* name, std::uint64_t number) override {
        Value value;
        value.kind = Value::Kind::Integer;
        value.bits = number;
        return Store(name, std::move(value));
    }
    bool SetBool(const char* name, bool flag) override {
        Value value;
        value.kind = Value::Kind::Bool;
        value.flag = flag;
        return Store(name, std::move(value));
    }

private:
    const Value* Find(const char* name, Value::Kind kind) {
        if (!name)
            return nullptr;
        const Value* value = m_node->FindValue(name);
        // A value of another kind is treated like a missing one; nothing is converted.
        return value && value->kind == kind ? value : nullptr;
    }

    // Replaces the whole value, kind included, so a text can become a number under the same name.
    // An existing entry keeps its place in the file, and a new one goes to the end.
    bool Store(const char* name, Value value) {
        if (!IsValidName(name))
            return false;
        std::lock_guard<std::mutex> hold(m_file->lock);
        if (Value* existing = m_node->FindValue(name))
            *existing = std::move(value);
        else
            m_node->values.emplace_back(name, std::move(value));
        m_file->dirty = true;
        return true;
    }

    // Finds or adds a child and wraps it in a new handle, which the caller must release. Each call
    // makes a separate handle, but handles to the same child share its node.
    bool Child(const char* name, IZELConfigNode** out, bool create) {
        if (!out)
            return false;
        *out = nullptr;
        if (!IsValidName(name))
            return false;
        std::shared_ptr<Node> child;
        {
            std::lock_guard<std::mutex> hold(m_file->lock);
            child = m_node->FindChild(name);
            if (!child && create) {
                child = std::make_shared<Node>();
                m_node->children.emplace_back(name, child);
                m_file->dirty = true;
            }
        }
        if (!child)
            return false;
        {
            // Taken only after the tree's lock has been released, so the two are not held
            // together. The file can't disappear in between, because this handle still counts as a
            // user.
            std::lock_guard<std::mutex> hold(g_filesLock);
            ++m_file->users;
        }
        *out = new CConfigNode(m_file, std::move(child));
        return true;
    }

    std::atomic<unsigned> m_references{1};
    ConfigFile* m_file;
    std::shared_ptr<Node> m_node;
};

// A name inside a configuration folder: relative, without "." or ".." parts.
bool IsSafeName(const char* name) {
    if (!name || !*name || name[0] == '/')
        return false;
    for (const auto& part : std::filesystem::path(name))
        if (part == "." || part == "..")
            return false;
    return true;
}

bool OpenAt(const std::string& path, bool create, IZELConfigNode** out) {
    if (!out)
        return false;
    *out = nullptr;
    ConfigFile* file = AcquireFile(path, create);
    if (!file)
        return false;
    *out = new CConfigNode(file, file->root);
    return true;
}

bool OpenIn(const std::string& folder, const char* name, bool create, IZELConfigNode** out) {
    // Cleared here too, because a refused name returns before OpenAt would do it.
    if (out)
        *out = nullptr;
    if (!IsSafeName(name)) {
        RaiseError(kErrorBadArgument, "invalid configuration file name");
        return false;
    }
    // The name "a/b" becomes a/b.json under the folder. On creation AcquireFile also makes the
    // subfolder.
    return OpenAt(folder + "/" + name + ".json", create, out);
}

bool OpenAbsolute(const char* path, bool create, IZELConfigNode** out) {
    if (out)
        *out = nullptr;
    // The path is used exactly as given, without an added extension.
    if (!path || path[0] != '/') {
        RaiseError(kErrorBadArgument, "a configuration file path must be absolute");
        return false;
    }
    return OpenAt(path, create, out);
}

bool OpenSystem(const char* name, IZELConfigNode** out) {
    return OpenIn(SystemConfigDir(), name, false, out);
}
bool CreateSystem(const char* name, IZELConfigNode** out) {
    return OpenIn(SystemConfigDir(), name, true, out);
}
bool OpenUser(const char* name, IZELConfigNode** out) {
    return OpenIn(UserConfigDir(), name, false, out);
}
bool CreateUser(const char* name, IZELConfigNode** out) {
    return OpenIn(UserConfigDir(), name, true, out);
}
bool OpenPath(const char* path, IZELConfigNode** out) {
    return OpenAbsolute(path, false, out);
}
bool CreatePath(const char* path, IZELConfigNode** out) {
    return OpenAbsolute(path, true, out);
}

} // namespace

// Fills this module's entries in the shared function table. Callers reach a function by its slot,
// so changing a number would move it away from them.
void RegisterConfig(void** table) {
    Put<115>(table, &OpenSystem);
    Put<116>(table, &CreateSystem);
    Put<118>(table, &OpenUser);
    Put<119>(table, &CreateUser);
    Put<121>(table, &OpenPath);
    Put<122>(table, &CreatePath);
}

} // namespace zelplatform
