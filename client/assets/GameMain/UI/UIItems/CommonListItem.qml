import QtQuick
import "../Common"

// One row of the common list; CommonListItem fills Left, Bottom and Right and binds Button.
ListRow {}
