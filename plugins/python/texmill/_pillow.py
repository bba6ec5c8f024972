"""Pillow's reader and writer of PTX textures, and its reader of the DDS
kinds Pillow lacks.

Every file is read whole and opened by libtexmill, which decides what it
is; the mip levels are the image's frames (seek(n), n_frames), and info
holds the fade colour and the format. Pillow 9.4 reads several DDS kinds
itself (DXT1/3/5 by code, BC4 and BC5 by their ATI codes, DX10 BC5, BC6H
and BC7, 8-bit RGB(A), luminance); those stay Pillow's. Ours comes first,
since Pillow's reader raises on a kind it lacks rather than passing it on,
and hands a DDS file over to Pillow's when Pillow takes its header with the
sides we read, or when we refuse it and Pillow's block decoder decodes it
whole (BC6H, signed BC5). Everything else is ours: DX10 BC1-BC4, the BC4U
and BC5U codes, 16-bit and B8G8R8A8 pixels, a header without its magic, and
the files we refuse: damaged ones, which Pillow would report as truncated
images or mis-size, and 24-bit grey, which Pillow would read as 8-bit.
"""
import io

from PIL import DdsImagePlugin, Image, ImageFile, ImageSequence

import texmill
from texmill._library import Container, Status
from texmill._texture import READINGS, Texture, choose, ptx_bytes, write_ptx

PTX_ID = "PTX"
DDS_ID = "TEXMILL-DDS"
PTX_TYPES = (0, 1)
PTX_DEPTHS = (24, 32)
DDS_HEADER_SIZE = (124).to_bytes(4, "little")


def _set_mode(image, mode):
    # Pillow 10.1 made mode a read-only property over _mode.
    if isinstance(getattr(type(image), "mode", None), property):
        image._mode = mode
    else:
        image.mode = mode


def _looks_like_ptx(prefix):
    return len(prefix) >= 2 and prefix[0] in PTX_TYPES and prefix[1] in PTX_DEPTHS


def _looks_like_dds(prefix):
    # The magic, or a header whose magic is missing (its size field, 124,
    # follows): the library tells the rest.
    return prefix[:4] == b"DDS " or prefix[4:8] == DDS_HEADER_SIZE


def _pillow_header(data):
    """Pillow's own DDS reader on `data` once it has taken the header, or
    None."""
    try:
        return DdsImagePlugin.DdsImageFile(io.BytesIO(data))
    except Exception:  # any failure of the other reader means "not Pillow's"
        return None


def _pillow_decodes_blocks(image):
    """Whether Pillow decodes `image` whole with its block decoder. Its raw
    path is not trusted with what we refuse: it takes luminance as 8 bits
    whatever the bit count says."""
    if image is None or not any(tile[0] == "bcn" for tile in image.tile):
        return False
    try:
        image.load()
        return True
    except Exception:  # any failure of the other reader means "not Pillow's"
        return False


class TextureImageFile(ImageFile.ImageFile):
    format = "PTX"
    format_description = "Zentra PTX texture"

    def _open(self):
        texture = self._open_texture(self.fp.read())
        self._texture = texture
        self.format = texture.container.name
        self.format_description = ("Zentra PTX texture" if texture.container == Container.PTX
                                   else "DirectDraw Surface")
        self.info["format"] = texture.format_name
        self.info["format_label"] = texture.format_label
        self.info["levels"] = texture.levels_stated
        if texture.fade is not None:
            self.info["fade"] = texture.fade
        _set_mode(self, "RGBA" if texture.has_alpha else "RGB")
        self._level = 0
        self._decoded = None
        self._size = texture.size
        self.tile = []

    def _open_texture(self, data):
        try:
            return Texture(data)
        except texmill.TexmillError as error:
            if error.status == Status.NOT_A_TEXTURE:
                raise SyntaxError(str(error)) from error
            raise

    @property
    def n_frames(self):
        return self._texture.levels

    @property
    def is_animated(self):
        return self._texture.levels > 1

    def seek(self, frame):
        if not self._seek_check(frame):
            return
        self._level = frame
        self._size = self._texture.level_size(frame)

    def tell(self):
        return self._level

    def load(self):
        reading = texmill.reading
        choose(READINGS, reading, "texmill.reading")
        if self._decoded != (self._level, reading):
            pixels = self._texture.decode(self._level, reading)
            self.im = Image.core.new(self.mode, self.size)
            self.frombytes(pixels, "raw", "RGBA" if self.mode == "RGBA" else "RGBX")
            self._decoded = (self._level, reading)
        # Every level decodes from the handle's copy of the bytes, so a file
        # Image.open opened itself is let go once pixels are asked for, as
        # Pillow's own readers do.
        if self._exclusive_fp and self.fp:
            self.fp.close()
            self.fp = None
        return Image.Image.load(self)

    def close(self):
        texture = getattr(self, "_texture", None)
        if texture is not None:
            texture.close()
        super().close()


class DdsTextureImageFile(TextureImageFile):
    format = "DDS"
    format_description = "DirectDraw Surface"

    def _open_texture(self, data):
        try:
            texture = super()._open_texture(data)
        except texmill.TexmillError:
            if _pillow_decodes_blocks(_pillow_header(data)):
                raise SyntaxError("a DDS kind Pillow reads itself") from None
            raise
        theirs = _pillow_header(data)
        if theirs is not None and theirs.size == texture.size:
            texture.close()
            raise SyntaxError("a DDS kind Pillow reads itself")
        return texture


def _picture(image):
    rgba = image.convert("RGBA")
    return [(rgba.width, rgba.height, rgba.tobytes())]


def _levels(image):
    """Every frame of `image`, then every frame of its append_images: the
    levels a save_all stores, largest first."""
    levels = []
    for source in [image, *image.encoderinfo.get("append_images", [])]:
        current = source.tell()
        for frame in ImageSequence.Iterator(source):
            levels += _picture(frame)
        source.seek(current)
    return levels


def _save(image, fp, filename, save_all=False):
    # Pillow has already opened (and emptied) the target; texmill.save
    # writes beside it and renames instead.
    options = image.encoderinfo
    fp.write(ptx_bytes(_levels(image) if save_all else _picture(image), as_given=save_all,
                       compression=options.get("compression", "none"),
                       quality=options.get("quality", "normal"), fade=options.get("fade"),
                       mip_levels=options.get("mip_levels", 0)))


def _save_all(image, fp, filename):
    _save(image, fp, filename, save_all=True)


def save(image, path, compression="none", quality="normal", fade=None, mip_levels=0):
    """Writes `image` to `path` as a PTX file, atomically: a failure leaves
    a file already there as it was, which Image.save cannot promise."""
    write_ptx(path, _picture(image), compression=compression, quality=quality, fade=fade,
              mip_levels=mip_levels)


def register():
    """Puts the readers ahead of Pillow's own, once however often it is
    called, and adds the PTX writer (save_all stores the frames, and those
    of append_images, as the levels)."""
    Image.init()
    Image.register_open(PTX_ID, TextureImageFile, _looks_like_ptx)
    Image.register_open(DDS_ID, DdsTextureImageFile, _looks_like_dds)
    for identifier in (DDS_ID, PTX_ID):
        while identifier in Image.ID:
            Image.ID.remove(identifier)
        Image.ID.insert(0, identifier)
    Image.register_extension(PTX_ID, ".ptx")
    Image.register_mime(PTX_ID, "image/x-zentra-ptx")
    Image.register_save(PTX_ID, _save)
    Image.register_save_all(PTX_ID, _save_all)
