#pragma once
// platform/core/Event: a notification that handlers subscribe to. Add returns a token for Remove;
// raising calls a snapshot of the handlers, so a handler may add or remove handlers safely.
#include <functional>
#include <utility>
#include <vector>

namespace Skerrow {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = int;

    Token Add(Handler h) {
        const Token t = ++next_;
        handlers_.push_back({t, std::move(h)});
        return t;
    }
    void Remove(Token t) {
        std::erase_if(handlers_, [t](const auto& e) { return e.first == t; });
    }
    void RemoveAll() { handlers_.clear(); }
    void Raise(Args... args) const {
        const auto snapshot = handlers_;
        for (const auto& [token, h] : snapshot) {
            // Skip handlers removed by an earlier handler of this raise.
            bool alive = false;
            for (const auto& e : handlers_)
                alive |= e.first == token;
            if (alive) h(args...);
        }
    }
    size_t Count() const { return handlers_.size(); }
    bool Empty() const { return handlers_.empty(); }

private:
    std::vector<std::pair<Token, Handler>> handlers_;
    Token next_ = 0;
};

} // namespace Skerrow
