#pragma once
// Makes the evaluation's windows known: the rank settings window "frmRankSetting", opened by
// the settings window's evaluation nodes. Called once at start-up.
void RegisterEvaluationForms();
