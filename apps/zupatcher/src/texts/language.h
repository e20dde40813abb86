// The languages the window speaks.
#pragma once

namespace zu::app {

enum class Language { es, en };

}  // namespace zu::app
