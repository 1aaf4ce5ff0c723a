import QtQuick

// Lays its children out left to right and wraps them into rows, `spacing` apart in a row and
// between rows; a child wider than the panel gets a row of its own and is not shrunk; hidden
// children take no place.
Flow {
}
