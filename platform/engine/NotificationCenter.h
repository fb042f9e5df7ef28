// Named notifications with observers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class NotificationCenter : public Ref {
public:
    static NotificationCenter* getInstance();
    static void destroyInstance();

    NotificationCenter();
    ~NotificationCenter() override;

    void addObserver(Ref* target, std::function<void(Ref*)> fn, const std::string& name, Ref* sender = nullptr);
    void removeObserver(Ref* target, const std::string& name);
    int removeAllObservers(Ref* target);
    // Observers of that name, in registration order, whose sender is null or the object.
    void postNotification(const std::string& name);
    void postNotification(const std::string& name, Ref* object);
    size_t observerCount() const;

private:
    struct Observer {
        Ref* target;
        std::function<void(Ref*)> fn;
        std::string name;
        Ref* sender;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Observer>> _observers;
};

}  // namespace engine
