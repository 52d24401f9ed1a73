#include "market/MainHomeTab.h"

void MainHomeTab::OnBecameVisible() {}

void MainHomeTab::OnStart() {}
