#include "market/MainSettingTab.h"

void MainSettingTab::OnBecameVisible() {}

void MainSettingTab::OnStart() {}
