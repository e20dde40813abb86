/*
 * Holds every window text in Spanish and English in one constant table. The table is indexed by
 * the numeric value of TextKey, so row order must match the enum order exactly. tr looks up a
 * key's row and picks the column for the language.
 */
#include "texts/texts.h"

#include <array>

namespace zu::app {
namespace {

// One table row, holding the Spanish and English wording of a single key.
struct Pair {
  std::string_view es;
  std::string_view en;
};

// The table is sized by count_. Too many rows fails to compile. Too few rows does not: the missing
// rows become empty views. A new key therefore needs its row inserted at the same position as in
// the enum.
constexpr std::array<Pair, static_cast<std::size_t>(TextKey::count_)> table = {{
    {"Ajustes", "Settings"},
    {"Minimizar", "Minimize"},
    {"Cerrar", "Close"},
    {"Verificando recursos", "Checking resources"},
    {"Comparando archivos con el servidor…", "Comparing files with the server…"},
    {"Cliente actualizado", "Client up to date"},
    {"Versión", "Version"},
    {"listo para jugar", "ready to play"},
    {"Modo sin conexión", "Offline mode"},
    {"No se pudo contactar el servidor de parches · listo para jugar",
     "Could not reach the patch server · ready to play"},
    {"Actualizando el cliente", "Updating the client"},
    {"Reparando el cliente", "Repairing the client"},
    {"Preparando la descarga…", "Preparing download…"},
    {"de", "of"},
    {"Actualización cancelada", "Update cancelled"},
    {"Pulsa Reintentar para continuar", "Press Retry to continue"},
    {"No se encontró el cliente", "Game client not found"},
    {"Pulsa Reparar para restaurar los archivos", "Press Repair to restore the files"},
    {"Actualizando el launcher", "Updating the launcher"},
    {"se reiniciará solo", "it will restart by itself"},
    {"Detalles ›", "Details ›"},
    {"En línea", "Online"},
    {"Fuera de línea", "Offline"},
    {"Comprobando…", "Checking…"},
    {"JUGAR", "PLAY"},
    {"Enter para jugar", "Press Enter to play"},
    {"Cancelar", "Cancel"},
    {"Cancelando…", "Cancelling…"},
    {"Cerrando…", "Closing…"},
    {"Terminando el archivo en curso antes de salir", "Finishing the current file before exiting"},
    {"Reintentar", "Retry"},
    {"Actualizar", "Update"},
    {"Buscar actualizaciones ahora", "Check for updates now"},
    {"Reparar", "Repair"},
    {"Verifica y restaura todos los archivos", "Verify and restore all files"},
    {"Salir", "Exit"},
    {"Registrar", "Register"},
    {"Crear una cuenta en la web", "Create an account on the website"},
    {"Registro no disponible", "Registration unavailable"},
    {"Crónicas del Reino", "Chronicles of the Realm"},
    {"› Ver crónicas del parche", "› Read the patch chronicles"},
    {"Cliente", "Client"},
    {"Servidor", "Server"},
    {"¿Reparar el cliente?", "Repair the client?"},
    {"Se verificarán todos los archivos del cliente y se volverán a descargar los dañados o faltantes. Puede tardar "
     "varios minutos.",
     "All client files will be verified and any damaged or missing files will be downloaded again. This may take "
     "several minutes."},
    {"Detalles del registro", "Log details"},
    {"Copiar", "Copy"},
    {"Idioma", "Language"},
    {"Partículas doradas", "Golden particles"},
    {"Activadas", "On"},
    {"Desactivadas", "Off"},
    {"Configuración gráfica", "Graphics settings"},
    {"Abrir carpeta del juego", "Open game folder"},
    {"No se pudo verificar el cliente", "Could not verify the client"},
    {"No se pudo actualizar", "Update failed"},
    {"No se pudo actualizar el launcher", "Launcher update failed"},
    {"No se pudo iniciar el juego", "Could not start the game"},
    {"El proxy pide contraseña", "The proxy asks for a password"},
    {"El proxy pide contraseña · listo para jugar", "The proxy asks for a password · ready to play"},
    {"Cierra el juego y pulsa Reintentar", "Close the game and press Retry"},
}};

}  // namespace

std::string_view tr(Language lang, TextKey key) {
  // The key must be a real text key. count_ indexes one past the table.
  const Pair& pair = table[static_cast<std::size_t>(key)];
  // Any language other than es gets the English column.
  return lang == Language::es ? pair.es : pair.en;
}

}  // namespace zu::app
