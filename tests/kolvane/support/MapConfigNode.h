#pragma once

// A configuration node over maps, for the node forms of the domain objects: values keep
// the kind they were written with and read back under the stand-in platform's rules (a
// getter of another kind, or out of its range, fails); children belong to their parent.
// CreateChild can be refused by name, and references handed out are counted so that a
// test can tell every child was released.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "ostrel/Interfaces.h"
#include "ostrel/String.h"

class MapConfigNode : public IZELConfigNode {
public:
    struct Value {
        enum class Kind { Text, Integer, Bool } kind = Kind::Text;
        std::string text;
        std::uint64_t bits = 0;
    };

    std::map<std::string, Value> values;
    std::map<std::string, std::unique_ptr<MapConfigNode>> children;
    // Names whose CreateChild fails (inherited by the children made).
    std::set<std::string> refusedChildren;
    int references = 0;
    int clears = 0;

    // References held on this node and all below it.
    int OutstandingReferences() const {
        int total = references;
        for (const auto& child : children)
            total += child.second->OutstandingReferences();
        return total;
    }
    MapConfigNode* Child(const std::string& name) {
        auto found = children.find(name);
        return found == children.end() ? nullptr : found->second.get();
    }

    unsigned AddRef() override { return static_cast<unsigned>(++references); }
    unsigned Release() override { return static_cast<unsigned>(--references); }
    bool OpenChild(const char* name, IZELConfigNode** out) override {
        MapConfigNode* child = Child(name);
        if (child == nullptr)
            return false;
        child->AddRef();
        *out = child;
        return true;
    }
    bool CreateChild(const char* name, IZELConfigNode** out) override {
        if (refusedChildren.count(name) != 0)
            return false;
        auto& child = children[name];
        if (!child) {
            child = std::make_unique<MapConfigNode>();
            child->refusedChildren = refusedChildren;
        }
        child->AddRef();
        *out = child.get();
        return true;
    }
    void Clear() override {
        ++clears;
        values.clear();
        children.clear();
    }
    bool GetString(const char* name, zelString* out) override {
        const Value* value = Find(name, Value::Kind::Text);
        if (value == nullptr)
            return false;
        out->Set(value->text.c_str(), static_cast<int>(value->text.size()));
        return true;
    }
    bool GetInt32(const char* name, std::int32_t* out) override {
        const Value* value = Find(name, Value::Kind::Integer);
        if (value == nullptr)
            return false;
        auto number = static_cast<std::int64_t>(value->bits);
        if (number < INT32_MIN || number > INT32_MAX)
            return false;
        *out = static_cast<std::int32_t>(number);
        return true;
    }
    bool GetUInt32(const char* name, std::uint32_t* out) override {
        const Value* value = Find(name, Value::Kind::Integer);
        if (value == nullptr || value->bits > UINT32_MAX)
            return false;
        *out = static_cast<std::uint32_t>(value->bits);
        return true;
    }
    bool GetBool(const char* name, bool* out) override {
        const Value* value = Find(name, Value::Kind::Bool);
        if (value == nullptr)
            return false;
        *out = value->bits != 0;
        return true;
    }
    bool SetString(const char* name, const char* text) override {
        values[name] = Value{Value::Kind::Text, text, 0};
        return true;
    }
    bool SetInt64(const char* name, std::int64_t value) override {
        values[name] = Value{Value::Kind::Integer, {}, static_cast<std::uint64_t>(value)};
        return true;
    }
    bool SetUInt64(const char* name, std::uint64_t value) override {
        values[name] = Value{Value::Kind::Integer, {}, value};
        return true;
    }
    bool SetBool(const char* name, bool value) override {
        values[name] = Value{Value::Kind::Bool, {}, value ? 1u : 0u};
        return true;
    }

private:
    const Value* Find(const char* name, Value::Kind kind) const {
        auto found = values.find(name);
        return found == values.end() || found->second.kind != kind ? nullptr : &found->second;
    }
};
