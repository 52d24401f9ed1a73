#include "market/MainStockTab.h"

void MainStockTab::OnBecameVisible() {}

void MainStockTab::OnStart() {}
