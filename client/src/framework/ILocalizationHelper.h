#pragma once

#include <QString>

namespace fw {

class LocalizationComponent;

// Turns dictionary text into raw strings; the application decides the dictionary's format.
class ILocalizationHelper
{
  public:
    virtual ~ILocalizationHelper() = default;
    virtual bool ParseData(LocalizationComponent& localizationManager, const QString& dictionaryString) = 0;
};

} // namespace fw
