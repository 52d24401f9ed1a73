import QtQuick
import Zishi.Engine 1.0
import Zishi.Ui 1.0
import "../Common"

// A buy order for a listed word, over the dimmed detail screen.
DrawingLayer {
    sortingOrder: 0

    OrderCard {
        buy: true
    }
}
