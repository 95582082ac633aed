// tk_cmdli: the agents' command-line iterator.
//
// Each argument is matched against an option table by prefix, first match
// wins; the table ends with an entry whose prefix is empty, which matches
// every argument and marks it as a free argument (id -1). The iterator
// keeps pointers into the argument vector and copies nothing.
#pragma once

struct tk_cmdli_option {
    int id;
    const char* prefix;
};

// The toolkit's iterator shape.
class tk_iterator {
public:
    virtual ~tk_iterator() = default;
    virtual void next() = 0;
    virtual bool has_more() const = 0;
};

class tk_cmdli : public tk_iterator {
public:
    static constexpr int kFreeArgumentId = -1;
    static constexpr int kMaxFreeArguments = 20;

    tk_cmdli(int argc, const char* const* argv, const tk_cmdli_option* options);

    void next() override;
    bool has_more() const override { return remaining_ > 0; }

    int get_id() const;
    const char* get_value() const;
    int get_free_count() const { return free_count_; }
    const char* get_free(int index) const;

private:
    void parse();

    const tk_cmdli_option* options_;
    const char* value_ = nullptr;
    int id_ = kFreeArgumentId;
    int free_count_ = 0;
    const char* free_[kMaxFreeArguments] = {};
    const char* const* position_;
    int remaining_;
};
