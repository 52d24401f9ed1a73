#pragma once

#include "framework/LocalizationComponent.h"

// Reads dictionaries of the form
//   <Dictionaries><Dictionary Language="ChineseSimplified"><String Key=".." Value=".."/></Dictionary></Dictionaries>
// taking only the Dictionary of the current language.
class XmlLocalizationHelper : public fw::ILocalizationHelper
{
  public:
    bool ParseData(fw::LocalizationComponent& localizationManager, const QString& dictionaryString) override;
};
