// The main menu's batch entries find their dialogs by form name.
#include "batch/BatchWindows.h"
#include "batch/FrmBatch.h"
#include "batch/FrmBatchQEZ.h"
#include "batch/FrmBatchTSRank.h"
#include "coregui/ScriptedDialogService.h"
#include "coregui/WindowRegistry.h"

#include <gtest/gtest.h>
#include <memory>

// Checks that three form names each load a window of the matching class through WindowRegistry.
// RegisterBatchForms has to run before Load can find the names, and dynamic_cast then tells the
// classes apart. The registry is shared state, so the test resets it on entry and again at the
// end.
TEST(BatchWindowsTest, MenuFormNamesLoadTheirDialogs)
{
    ScopedDialogService dialogs;
    WindowRegistry::Reset();
    RegisterBatchForms();
    const struct {
        const char* form;
        bool (*is)(QWidget*);
    } cases[] = {
        {"frmBatch", [](QWidget* w) { return dynamic_cast<FrmBatch*>(w) != nullptr; }},
        {"frmBatchQEZ", [](QWidget* w) { return dynamic_cast<FrmBatchQEZ*>(w) != nullptr; }},
        {"frmBatchTSRank", [](QWidget* w) { return dynamic_cast<FrmBatchTSRank*>(w) != nullptr; }},
    };
    for (const auto& c : cases) {
        // The test owns the loaded window, and the unique_ptr deletes it before the next name is
        // tried.
        std::unique_ptr<QWidget> w(WindowRegistry::Load(QString::fromLatin1(c.form)));
        ASSERT_NE(w, nullptr) << c.form;
        EXPECT_TRUE(c.is(w.get())) << c.form;
    }
    WindowRegistry::Reset();
}
