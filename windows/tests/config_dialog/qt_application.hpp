#pragma once
// One QApplication for the widget tests, on Qt's offscreen platform.

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace horavelle_test {

class QtApplication {
public:
    // Makes the application unless the process has one already. Qt keeps its
    // own preferences (the colour chooser's custom colours) under
    // XDG_CONFIG_HOME, which points into the build tree here.
    static void start() {
        if (QCoreApplication::instance()) return;
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::setenv("XDG_CONFIG_HOME", HORAVELLE_TEST_OUTPUT "/config-dialog-config", 1);
        application() = std::make_unique<QApplication>(argc_, argv_);
    }
    static void stop() { application().reset(); }

private:
    static std::unique_ptr<QApplication>& application() {
        static std::unique_ptr<QApplication> app;
        return app;
    }
    static inline int argc_ = 1;
    static inline char name_[] = "test-config-dialog";
    static inline char* argv_[] = {name_, nullptr};
};

}  // namespace horavelle_test
