/* PNG in, JPEG out, through SDL2_image: the art scripts' one step that
   librsvg cannot do. Usage: png2jpg in.png out.jpg [quality] */
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: png2jpg in.png out.jpg [quality]\n");
    return 2;
  }
  int quality = argc > 3 ? atoi(argv[3]) : 90;
  if (IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG) == 0) {
    fprintf(stderr, "png2jpg: %s\n", IMG_GetError());
    return 1;
  }
  SDL_Surface* in = IMG_Load(argv[1]);
  if (!in) {
    fprintf(stderr, "png2jpg: %s\n", IMG_GetError());
    return 1;
  }
  int rc = IMG_SaveJPG(in, argv[2], quality) == 0 ? 0 : 1;
  if (rc) fprintf(stderr, "png2jpg: %s\n", IMG_GetError());
  SDL_FreeSurface(in);
  IMG_Quit();
  return rc;
}
