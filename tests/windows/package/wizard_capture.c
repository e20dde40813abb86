/* Walks through the installer's wizard under wine and captures each page:
 *   wizard_capture OUT_PREFIX LANGUAGE BUTTON...
 * For each BUTTON (a control id: 1 is Next/OK/Install, 6 Yes in a question)
 * it waits for the wizard to settle, writes the window in front as
 * OUT_PREFIX-NN.bmp (24-bit), then presses that button; "-" captures without
 * pressing. On the first window, when it is the language dialog (a list to
 * pick from), it first picks LANGUAGE, the start of its name as the list
 * shows it. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

/* The topmost visible dialog: the wizard, or a question it asks. */
static BOOL CALLBACK find_dialog(HWND w, LPARAM found) {
  char name[32];
  GetClassNameA(w, name, sizeof name);
  if (IsWindowVisible(w) && strcmp(name, "#32770") == 0) {
    *(HWND*)found = w;
    return FALSE;
  }
  return TRUE;
}

static HWND front_window(void) {
  for (int i = 0; i < 200; ++i) {
    HWND w = NULL;
    EnumWindows(find_dialog, (LPARAM)&w);
    if (w) return w;
    Sleep(100);
  }
  return NULL;
}

static int write_bmp(const char* path, HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(NULL);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO info = {0};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height; /* bottom-up, as a .bmp stores rows */
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = NULL;
  HBITMAP bitmap = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const DWORD row = ((DWORD)width * 3 + 3) & ~3u;
  BITMAPFILEHEADER file = {0};
  file.bfType = 0x4d42;
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + row * (DWORD)height;
  FILE* out = fopen(path, "wb");
  int ok = out && fwrite(&file, sizeof file, 1, out) == 1 &&
           fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
           fwrite(bits, row, (size_t)height, out) == (size_t)height;
  if (out) ok = fclose(out) == 0 && ok;
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  ReleaseDC(NULL, screen);
  return ok;
}

static BOOL CALLBACK find_combo(HWND child, LPARAM found) {
  char name[32];
  GetClassNameA(child, name, sizeof name);
  if (_stricmp(name, "ComboBox") == 0) {
    *(HWND*)found = child;
    return FALSE;
  }
  return TRUE;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s OUT_PREFIX LANGUAGE BUTTON...\n", argv[0]);
    return 2;
  }
  for (int i = 3; i < argc; ++i) {
    Sleep(3000);
    HWND w = front_window();
    if (!w) {
      fprintf(stderr, "wizard_capture: no window in front at step %d\n", i - 3);
      return 1;
    }
    HWND combo = NULL;
    /* Only the first window can be the language dialog (the components page
     * holds a hidden list of its own). */
    if (i == 3) EnumChildWindows(w, find_combo, (LPARAM)&combo);
    if (combo) {
      /* The list is filled while the dialog starts. */
      LRESULT item = CB_ERR;
      for (int t = 0; item == CB_ERR && t < 100; ++t) {
        item = SendMessageA(combo, CB_FINDSTRING, (WPARAM)-1, (LPARAM)argv[2]);
        if (item == CB_ERR) Sleep(100);
      }
      if (item == CB_ERR) {
        fprintf(stderr, "wizard_capture: no language %s in the list\n", argv[2]);
        return 1;
      }
      SendMessageA(combo, CB_SETCURSEL, (WPARAM)item, 0);
      Sleep(300);
    }
    /* The Install and Finish buttons wait for the files to be installed. */
    const int id = strcmp(argv[i], "-") == 0 ? 0 : atoi(argv[i]);
    HWND button = id ? GetDlgItem(w, id) : NULL;
    for (int t = 0; button && !IsWindowEnabled(button) && t < 600; ++t) Sleep(100);
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s-%02d.bmp", argv[1], i - 3);
    if (!write_bmp(path, w)) {
      fprintf(stderr, "wizard_capture: cannot write %s\n", path);
      return 1;
    }
    printf("%s\n", path);
    fflush(stdout);
    if (button) PostMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
  }
  return 0;
}
