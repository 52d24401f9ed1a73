#include "market/MainMarketTab.h"

void MainMarketTab::OnBecameVisible() {}

void MainMarketTab::OnStart() {}
