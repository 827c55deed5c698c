#pragma once
// How the template editor reaches the default-template dialog, which lives in another page's
// code: that code installs a chooser at start-up.
#include <QString>
#include <functional>

class QWidget;

// Shows the default-template dialog modally over `owner` with `currentDefault` preselected;
// returns the chosen name, or an empty text when nothing was chosen.
using DefaultTemplateChooser = std::function<QString(QWidget* owner, const QString& currentDefault)>;
void SetDefaultTemplateChooser(DefaultTemplateChooser chooser);
// The installed chooser; empty when none is installed.
const DefaultTemplateChooser& CurrentDefaultTemplateChooser();
