#pragma once

#include "common/BrowserPort.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Everything the fakes were asked, in order: "create", "create-failed",
// "visible", "show", "hide", "navigate <address>".
struct BrowserLog {
    QStringList calls;
};

// A browser that records its calls. It starts hidden; `dead` makes it answer
// like one whose window the user closed.
class FakeBrowser : public Browser {
public:
    explicit FakeBrowser(BrowserLog& log) : log_(log) {}
    std::optional<bool> visible() override {
        log_.calls << QStringLiteral("visible");
        if (dead)
            return std::nullopt;
        return shown;
    }
    bool setVisible(bool show) override {
        log_.calls << (show ? QStringLiteral("show") : QStringLiteral("hide"));
        if (dead)
            return false;
        shown = show;
        return true;
    }
    bool navigate(const QString& address) override {
        log_.calls << QStringLiteral("navigate ") + address;
        return !dead;
    }
    bool canHide() const override { return hides; }
    void whenEnded(std::function<void()> ended) override { ended_ = std::move(ended); }

    // The user closes the window: every later call fails, and the end is told.
    void end() {
        dead = true;
        if (ended_)
            ended_();
    }

    bool shown = false;
    bool dead = false;
    bool hides = true; // false: a window that, once hidden, would not come back

private:
    BrowserLog& log_;
    std::function<void()> ended_;
};

// Hands out FakeBrowsers, or nothing while `failures` is above 0.
class FakeBrowserFactory : public BrowserFactory {
public:
    explicit FakeBrowserFactory(BrowserLog& log) : log_(log) {}
    std::unique_ptr<Browser> create() override {
        if (failures > 0) {
            --failures;
            log_.calls << QStringLiteral("create-failed");
            return nullptr;
        }
        log_.calls << QStringLiteral("create");
        auto browser = std::make_unique<FakeBrowser>(log_);
        browser->hides = hides;
        last = browser.get();
        return browser;
    }
    QString browserName() override { return name; }

    int failures = 0;
    QString name;      // what browserName() says
    bool hides = true; // handed to every browser made
    FakeBrowser* last = nullptr;

private:
    BrowserLog& log_;
};

// A session without a browser: every attempt to open one fails, so the site
// rotation goes on quietly without a window.
class NoBrowsers final : public BrowserFactory {
public:
    std::unique_ptr<Browser> create() override { return nullptr; }
};
