#pragma once
// Makes the evaluation's windows known: the rank settings window "frmRankSetting", opened by
// the settings window's evaluation nodes, and the overall ranking "frmBatchPointRank" of the
// main menu. Called once at start-up.
void RegisterEvaluationForms();
