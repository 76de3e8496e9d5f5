#!/usr/bin/env python3
"""Writes the furnished meshes of the garage (Garage.json), the showroom (NewGarage.json) and the
results stage (outro.json, outronowin.json, anim_1to6.json ... anim_6to6.json) into their scene
descriptions, keeping every other member (nodes the game looks up, cameras, animation, collision
meshes) as it is. The scenes' materials draw vertex colours unlit, so the light is baked into the
colours here: an ambient term plus point lights with a soft fall-off, seen by each face's normal.

Run from anywhere: python3 content/scenes/menu_scenes.py
"""
import json
import math
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    l = math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])
    return (a[0] / l, a[1] / l, a[2] / l) if l > 0 else (0.0, 1.0, 0.0)


class Lights:
    """Ambient light and point lights (position, colour 0..1, reach in units)."""

    def __init__(self, ambient, points):
        self.ambient = ambient
        self.points = points

    def at(self, p, n, emissive=False):
        if emissive:
            return (1.0, 1.0, 1.0)
        r, g, b = self.ambient
        for pos, colour, reach in self.points:
            d = sub(pos, p)
            dist2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2]
            l = norm(d)
            facing = max(0.0, n[0] * l[0] + n[1] * l[1] + n[2] * l[2])
            k = facing / (1.0 + dist2 / (reach * reach))
            r += colour[0] * k
            g += colour[1] * k
            b += colour[2] * k
        return (r, g, b)


class Mesh:
    def __init__(self, name, material, lights):
        self.name = name
        self.material = material
        self.lights = lights
        self.positions, self.normals, self.colors, self.indices = [], [], [], []

    def vertex(self, p, n, colour, emissive=False):
        light = self.lights.at(p, n, emissive)
        c = [max(0, min(255, int(round(colour[i] * light[i])))) for i in range(3)]
        self.positions += [round(v, 2) for v in p]
        self.normals += [round(v, 4) for v in n]
        self.colors += c + [255]
        return len(self.positions) // 3 - 1

    def quad(self, a, b, c, d, colour, emissive=False, steps=(1, 1), keep=None):
        """A quad a-b-c-d, counter-clockwise seen from its front, split into steps for the light;
        keep(corners) false leaves a step out (a part no camera can see)."""
        n = norm(cross(sub(b, a), sub(c, a)))
        su, sv = steps
        grid = []
        for j in range(sv + 1):
            row = []
            for i in range(su + 1):
                u, v = i / su, j / sv
                p0 = [a[k] + (b[k] - a[k]) * u for k in range(3)]
                p1 = [d[k] + (c[k] - d[k]) * u for k in range(3)]
                p = tuple(p0[k] + (p1[k] - p0[k]) * v for k in range(3))
                row.append(self.vertex(p, n, colour(p) if callable(colour) else colour, emissive))
            grid.append(row)
        at = lambda k: tuple(self.positions[3 * k:3 * k + 3])
        for j in range(sv):
            for i in range(su):
                corners = (grid[j][i], grid[j][i + 1], grid[j + 1][i + 1], grid[j + 1][i])
                if keep and not keep([at(k) for k in corners]):
                    continue
                self.indices += [grid[j][i], grid[j][i + 1], grid[j + 1][i + 1], grid[j][i], grid[j + 1][i + 1], grid[j + 1][i]]

    def box(self, lo, hi, colour, bottom=False, emissive=False, steps=1):
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        faces = [
            ((x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0)),  # top
            ((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)),  # front +z
            ((x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0)),  # back -z
            ((x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1)),  # +x
            ((x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0)),  # -x
        ]
        if bottom:
            faces.append(((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)))
        for f in faces:
            self.quad(*f, colour, emissive, (steps, steps))

    def cylinder(self, centre, radius, y0, y1, segments, side, top=None, emissive_top=False, emissive_side=False):
        cx, cz = centre
        ring = [(cx + radius * math.cos(2 * math.pi * k / segments), cz + radius * math.sin(2 * math.pi * k / segments))
                for k in range(segments)]
        for k in range(segments):
            (ax, az), (bx, bz) = ring[k], ring[(k + 1) % segments]
            # Counter-clockwise seen from outside.
            self.quad((bx, y0, bz), (ax, y0, az), (ax, y1, az), (bx, y1, bz), side, emissive_side)
        if top is not None:
            c = self.vertex((cx, y1, cz), (0, 1, 0), top(cx, cz) if callable(top) else top, emissive_top)
            edge = [self.vertex((x, y1, z), (0, 1, 0), top(x, z) if callable(top) else top, emissive_top) for x, z in ring]
            for k in range(segments):
                self.indices += [c, edge[(k + 1) % segments], edge[k]]

    def ring(self, centre, r0, r1, y, segments, colour, emissive=False, down=False):
        """A flat ring facing up (or down)."""
        cx, cz = centre
        for k in range(segments):
            a0, a1 = 2 * math.pi * k / segments, 2 * math.pi * (k + 1) / segments
            p = lambda r, a: (cx + r * math.cos(a), y, cz + r * math.sin(a))
            if down:
                self.quad(p(r0, a0), p(r1, a0), p(r1, a1), p(r0, a1), colour, emissive)
            else:
                self.quad(p(r1, a0), p(r0, a0), p(r0, a1), p(r1, a1), colour, emissive)

    def json(self):
        # Vertices of left-out steps are dropped, the others keep their order.
        used = sorted(set(self.indices))
        if len(used) < len(self.positions) // 3:
            new = {old: k for k, old in enumerate(used)}
            pick = lambda values, n: [v for old in used for v in values[n * old:n * old + n]]
            self.positions, self.normals, self.colors = pick(self.positions, 3), pick(self.normals, 3), pick(self.colors, 4)
            self.indices = [new[k] for k in self.indices]
        return {"name": self.name, "positions": self.positions, "normals": self.normals, "colors": self.colors,
                "indices": self.indices, "material": self.material}


def load(name):
    with open(os.path.join(HERE, name)) as f:
        return json.load(f)


def save(name, scene):
    text = json.dumps(scene, indent=1)
    # Lists of numbers on one line each.
    text = re.sub(r"\[\s*(-?[0-9.e+-]+(?:,\s*-?[0-9.e+-]+)*)\s*\]",
                  lambda m: "[" + ", ".join(v.strip() for v in m.group(1).split(",")) + "]", text)
    with open(os.path.join(HERE, name), "w") as f:
        f.write(text + "\n")


def set_meshes(scene, meshes):
    by_name = {m["name"]: i for i, m in enumerate(scene["meshes"])}
    for m in meshes:
        j = m.json()
        if m.name in by_name:
            scene["meshes"][by_name[m.name]] = j
        else:
            scene["meshes"].append(j)


def add_node(scene, name, mesh, translation=None):
    for n in scene["nodes"]:
        if n.get("name") == name:
            n["mesh"] = mesh
            return
    node = {"name": name, "mesh": mesh}
    if translation:
        node["translation"] = translation
    scene["nodes"].insert(0, node)


def tiles(size, a, b):
    def colour(p):
        i = int(math.floor(p[0] / size)) + int(math.floor(p[2] / size))
        return a if i % 2 == 0 else b
    return colour


def panel_wall(mesh, origin, along, up, length, height, normal_sign, base, seam, panel=300, keep=None):
    """A wall of panels: origin the lower corner, along/up unit vectors, the face towards the room;
    the last panel is narrower where the length is no multiple of the panel's, so the wall is whole."""
    def at(s, h):
        return tuple(origin[k] + along[k] * s + up[k] * h for k in range(3))
    def q(s0, s1, h0, h1, colour, emissive=False, steps=(1, 1)):
        a, b, c, d = at(s0, h0), at(s1, h0), at(s1, h1), at(s0, h1)
        if normal_sign < 0:
            a, b, c, d = b, a, d, c
        mesh.quad(a, b, c, d, colour, emissive, steps, keep)
    n = int(math.ceil(length / panel))
    for i in range(n):
        s0, s1 = i * panel, min(length, (i + 1) * panel)
        q(s0, s0 + 8, 0, height, seam)
        q(s0 + 8, s1, 90, height - 160, base, steps=(2, 4))
    # skirting, the upper band and its light strip
    q(0, length, 0, 90, (52, 54, 60), steps=(8, 1))
    q(0, length, height - 160, height - 40, (60, 62, 70), steps=(8, 1))
    q(0, length, height - 40, height - 25, (235, 245, 255), emissive=True)
    q(0, length, height - 25, height, (40, 42, 48), steps=(8, 1))


# ---------------------------------------------------------------------------------------------
# The garage: the turntable in the middle under a spot, tiles, panelled walls with light strips,
# framed wall screens, a workbench, tool chest and tyre stack.
# The garage's walls close the room on every side but the front (z 1500): the side wall at x -900,
# the back wall at z -700, the right wall at x 1500, the ceiling at 1200. Every camera of the garage
# (the main menu's, the car pages' with their pitch and zoom, the desk's) stands inside it and looks
# away from the front, so what lies beyond a wall is never seen and is left out.
GARAGE_SIDE_X, GARAGE_BACK_Z = -900, -700
# The turntable's top (a 40-sided disc of radius 360) hides the floor under it.
GARAGE_TURNTABLE_HIDES = 358
# The wall screens' bezels (x0, x1, y0, y1) stand before the back wall and hide it.
GARAGE_SCREENS = ((350, 750, 240, 640), (-850, -450, 600, 1000))
GARAGE_BEZEL = 24


def garage_seen(corners):
    """False for a part of the floor, a wall or the ceiling that lies wholly beyond the side or the
    back wall, a part of the floor wholly under the turntable or of the back wall behind a bezel."""
    def beyond(axis, wall):
        return all(p[axis] <= wall for p in corners) and any(p[axis] < wall for p in corners)
    if beyond(0, GARAGE_SIDE_X) or beyond(2, GARAGE_BACK_Z):
        return False
    if all(p[1] < 1 and math.hypot(p[0], p[2]) <= GARAGE_TURNTABLE_HIDES for p in corners):
        return False
    for x0, x1, y0, y1 in GARAGE_SCREENS:
        if all(p[2] == GARAGE_BACK_Z and x0 - GARAGE_BEZEL <= p[0] <= x1 + GARAGE_BEZEL and
               y0 - GARAGE_BEZEL <= p[1] <= y1 + GARAGE_BEZEL for p in corners):
            return False
    return True


def garage():
    scene = load("Garage.json")
    lights = Lights((0.34, 0.34, 0.38), [
        ((0, 1100, 0), (1.4, 1.35, 1.25), 900),
        ((-600, 1050, -500), (0.5, 0.6, 0.8), 700),
        ((700, 1050, -500), (0.5, 0.6, 0.8), 700),
        ((-700, 800, 600), (0.7, 0.6, 0.45), 800),
        ((0, 600, 1100), (0.5, 0.5, 0.55), 1200),
    ])
    floor = Mesh("Floor", "GarageMaterial", lights)
    for i in range(-5, 5):
        for j in range(-5, 5):
            x0, z0 = i * 300, j * 300
            colour = (120, 122, 128) if (i + j) % 2 == 0 else (92, 94, 100)
            floor.quad((x0, 0, z0 + 300), (x0 + 300, 0, z0 + 300), (x0 + 300, 0, z0), (x0, 0, z0), colour, steps=(2, 2),
                       keep=garage_seen)
    back = Mesh("BackWall", "GarageMaterial", lights)
    panel_wall(back, (-1500, 0, -700), (1, 0, 0), (0, 1, 0), 3000, 1200, 1, (150, 156, 170), (70, 72, 80),
               keep=garage_seen)
    side = Mesh("SideWall", "GarageMaterial", lights)
    panel_wall(side, (-900, 0, 1500), (0, 0, -1), (0, 1, 0), 2200, 1200, 1, (170, 150, 120), (80, 70, 60))
    right = Mesh("RightWall", "GarageMaterial", lights)
    panel_wall(right, (1500, 0, -700), (0, 0, 1), (0, 1, 0), 2200, 1200, 1, (150, 156, 170), (70, 72, 80))
    ceiling = Mesh("Ceiling", "GarageMaterial", lights)
    ceiling.quad((-1500, 1200, -700), (1500, 1200, -700), (1500, 1200, 1500), (-1500, 1200, 1500), (46, 48, 54), steps=(6, 4),
                 keep=garage_seen)
    for x in (-900, -300, 300, 900):
        for z in (-400, 200, 800):
            ceiling.quad((x - 150, 1195, z - 60), (x + 150, 1195, z - 60), (x + 150, 1195, z + 60), (x - 150, 1195, z + 60),
                         (240, 244, 255), emissive=True)
    # The turntable: a steel drum with a lit rim, its top at the cars' ground.
    table = Mesh("Turntable", "GarageMaterial", lights)
    table.cylinder((0, 0), 360, 0, 6, 40, (70, 72, 80), top=None)
    table.ring((0, 0), 340, 360, 6.5, 40, (120, 200, 255), emissive=True)
    table.ring((0, 0), 0, 340, 6.5, 40, (84, 86, 94))
    for r in (120, 230):
        table.ring((0, 0), r, r + 6, 6.8, 40, (60, 62, 68))
    # Bezels round the wall screens.
    bezel = Mesh("ScreenBezels", "GarageMaterial", lights)
    for (x0, x1, y0, y1) in GARAGE_SCREENS:
        bezel.box((x0 - GARAGE_BEZEL, y0 - GARAGE_BEZEL, -700), (x1 + GARAGE_BEZEL, y1 + GARAGE_BEZEL, -697), (30, 30, 34))
        bezel.box((x0 - 30, y0 - 34, -700), (x1 + 30, y0 - 26, -694), (120, 200, 255), emissive=True)
    bezel.box((-900, 486, 36), (-897, 844, 704), (30, 30, 34))
    bezel.box((-900, 476, 30), (-894, 484, 710), (120, 200, 255), emissive=True)
    # A tool chest and a stack of tyres along the walls.
    furniture = Mesh("Furniture", "GarageMaterial", lights)
    furniture.box((-880, 0, -200), (-760, 110, 0), (190, 30, 28))
    for k in range(5):
        furniture.box((-878, 8 + k * 20, -2), (-762, 14 + k * 20, 2), (200, 200, 205))
    for k in range(4):
        furniture.cylinder((1150, -450), 70, k * 32, k * 32 + 30, 16, (34, 34, 36), top=(30, 30, 32))
    furniture.cylinder((1150, -450), 42, 0, 128.5, 16, (18, 18, 20), top=(60, 60, 64))
    set_meshes(scene, [floor, back, side, right, ceiling, table, bezel, furniture])
    add_node(scene, "Garage_RightWall", "RightWall")
    add_node(scene, "Garage_Ceiling", "Ceiling")
    add_node(scene, "Garage_Turntable", "Turntable")
    add_node(scene, "Garage_ScreenBezels", "ScreenBezels")
    add_node(scene, "Garage_Furniture", "Furniture")
    # The stand-in car the menus' touch table names stays for its node, under the turntable, and is
    # not drawn: no camera sees it there, and the touches pick it by its box.
    for n in scene["nodes"]:
        if n.get("name") == "MenuCar_node":
            n["translation"] = [0, -120, 0]
            n["visible"] = False
    # The console: a dark stand instead of a plain block.
    for m in scene["meshes"]:
        if m["name"] == "ConsoleBox":
            m["color"] = [44, 46, 54, 255]
    save("Garage.json", scene)


# ---------------------------------------------------------------------------------------------
# The showroom: nine lit stands, tiles, panelled outer walls, partitions with lit tops, a ceiling
# with a light over every stand. The collision meshes stay as they are.
STANDS = [(x, z) for z in (700, -500, -1700) for x in (-1000, 0, 1000)]


def showroom():
    scene = load("NewGarage.json")
    points = [((x, 760, z), (0.9, 0.88, 0.82), 420) for x, z in STANDS]
    lights = Lights((0.30, 0.31, 0.35), points)
    floor = Mesh("ShowroomFloor", "GarageMaterial", lights)
    for i in range(-6, 6):
        for j in range(-9, 8):
            x0, z0 = i * 300, j * 300 - 200
            x1, z1 = min(1800, x0 + 300), min(2200, z0 + 300)
            x0, z0 = max(-1800, x0), max(-2600, z0)
            if x1 <= x0 or z1 <= z0:
                continue
            colour = (150, 150, 156) if (i + j) % 2 == 0 else (128, 128, 136)
            floor.quad((x0, 0, z1), (x1, 0, z1), (x1, 0, z0), (x0, 0, z0), colour, steps=(2, 2))
    walls = Mesh("ShowroomOuterWalls", "GarageMaterial", Lights((0.42, 0.42, 0.46), points))
    base, seam = (150, 156, 172), (70, 72, 82)
    panel_wall(walls, (-1800, 0, -2600), (1, 0, 0), (0, 1, 0), 3600, 800, 1, base, seam)
    panel_wall(walls, (1800, 0, 2200), (-1, 0, 0), (0, 1, 0), 3600, 800, 1, base, seam)
    panel_wall(walls, (-1800, 0, 2200), (0, 0, -1), (0, 1, 0), 4800, 800, 1, base, seam)
    panel_wall(walls, (1800, 0, -2600), (0, 0, 1), (0, 1, 0), 4800, 800, 1, base, seam)
    parts = Mesh("ShowroomPartitions", "GarageMaterial", Lights((0.45, 0.45, 0.5), points))
    for x0, x1, z in ((-350, 350, -150), (650, 1350, -150), (-350, 350, -1350)):
        parts.box((x0, 0, z - 10), (x1, 392, z + 10), (176, 60, 48))
        parts.box((x0, 392, z - 12), (x1, 400, z + 12), (255, 236, 200), emissive=True)
        parts.box((x0 + 40, 140, z - 12), (x1 - 40, 300, z + 12), (40, 42, 48))
    ceiling = Mesh("ShowroomCeiling", "GarageMaterial", Lights((0.5, 0.5, 0.55), []))
    ceiling.quad((-1800, 800, -2600), (1800, 800, -2600), (1800, 800, 2200), (-1800, 800, 2200), (52, 54, 60), steps=(4, 6))
    for x, z in STANDS:
        ceiling.quad((x - 170, 796, z - 170), (x + 170, 796, z - 170), (x + 170, 796, z + 170), (x - 170, 796, z + 170),
                     (250, 248, 236), emissive=True)
    stand = Mesh("StandPlatform", "GarageMaterial", Lights((0.55, 0.55, 0.6), [((0, 700, 0), (0.7, 0.7, 0.65), 500)]))
    stand.cylinder((0, 0), 200, -4, 2, 24, (60, 62, 70))
    stand.ring((0, 0), 186, 200, 2.5, 24, (255, 214, 90), emissive=True)
    stand.ring((0, 0), 0, 186, 2.5, 24, (96, 98, 108))
    set_meshes(scene, [floor, walls, parts, ceiling, stand])
    scene["meshes"] = [m for m in scene["meshes"] if not (m["name"] == "StandPlatform" and "box" in m)]
    save("NewGarage.json", scene)


# ---------------------------------------------------------------------------------------------
# The results stage round the car: a round floor under spots, a three-step podium behind it and a
# curved backdrop with light beams; the six figures are drivers on their plinths.
def stage(scene, podium):
    lights = Lights((0.36, 0.36, 0.42), [
        ((0, 900, 400), (1.2, 1.15, 1.05), 900),
        ((-900, 700, 300), (0.6, 0.5, 0.9), 800),
        ((900, 700, 300), (0.9, 0.5, 0.5), 800),
    ])
    ground = Mesh("Ground", "BackdropMaterial", lights)
    for i in range(-6, 6):
        for j in range(-8, 4):
            x0, z0 = i * 400, j * 400
            colour = (96, 100, 116) if (i + j) % 2 == 0 else (82, 86, 100)
            ground.quad((x0, -41, z0 + 400), (x0 + 400, -41, z0 + 400), (x0 + 400, -41, z0), (x0, -41, z0), colour, steps=(2, 2))
    ground.ring((0, 0), 0, 520, -40, 48, (130, 134, 150))
    ground.ring((0, 0), 520, 545, -39.5, 48, (255, 210, 90), emissive=True)
    back = Mesh("Backdrop", "BackdropMaterial", Lights((1.0, 1.0, 1.0), []))
    # A curved wall of gradient from a deep blue top to a warm horizon, with pale beams.
    segs = 24
    for k in range(segs):
        a0 = math.pi * (0.02 + 0.96 * k / segs)
        a1 = math.pi * (0.02 + 0.96 * (k + 1) / segs)
        r = 3200
        p = lambda a, y: (-r * math.cos(a), y, 300 - r * math.sin(a))
        for y0, y1, c0, c1 in ((-60, 500, (236, 168, 112), (180, 130, 150)), (500, 1600, (180, 130, 150), (60, 90, 170)),
                               (1600, 3200, (60, 90, 170), (24, 34, 80))):
            beam = 1.0 + 0.25 * max(0.0, math.cos(6 * (a0 - math.pi / 2)))
            col = lambda q, c0=c0, c1=c1, y0=y0, y1=y1, beam=beam: tuple(
                min(255, (c0[i] + (c1[i] - c0[i]) * (q[1] - y0) / (y1 - y0)) * beam) for i in range(3))
            back.quad(p(a0, y0), p(a1, y0), p(a1, y1), p(a0, y1), col, steps=(1, 2))
    meshes = [ground, back]
    if podium:
        step = Mesh("PodiumStep", "PodiumMaterial", lights)
        # Bronze, gold and silver steps under the row of figures (the node stands at y -20).
        for x0, x1, h, colour in ((-900, -300, 26, (205, 127, 50)), (-300, 300, 36, (230, 190, 40)), (300, 900, 16, (190, 190, 200))):
            step.box((x0, -21, -150), (x1, -21 + h, 150), colour)
            step.box((x0, -21 + h, -150), (x1, -19 + h, 150), (255, 245, 220), emissive=True)
        for m in scene["meshes"]:
            if m["name"] == "PodiumStep":
                m.pop("box", None)
                m.pop("color", None)
        meshes.append(step)
    set_meshes(scene, meshes)


PLACE_COLOURS = [(255, 215, 0), (200, 200, 210), (205, 127, 50), (40, 160, 220), (60, 200, 90), (230, 80, 160)]


def figure(name, colour):
    """A driver in race overalls and helmet on a plinth, feet at -120 (the node stands at 120)."""
    lights = Lights((0.5, 0.5, 0.55), [((200, 400, 400), (0.8, 0.8, 0.8), 600)])
    m = Mesh(name, "FigureMaterial", lights)
    dark = tuple(int(c * 0.45) for c in colour)
    m.cylinder((0, 0), 62, -160, -100, 16, (50, 52, 60), top=(70, 72, 80))
    m.box((-26, -100, -14), (-6, -10, 14), dark)
    m.box((6, -100, -14), (26, -10, 14), dark)
    m.box((-32, -10, -18), (32, 70, 18), colour)
    m.box((-46, 0, -12), (-32, 64, 12), colour)
    m.box((32, 0, -12), (46, 64, 12), colour)
    m.box((-10, 70, -10), (10, 80, 10), (200, 170, 140))
    m.cylinder((0, 0), 22, 80, 118, 12, (240, 240, 244), top=(250, 250, 252))
    m.box((-16, 92, 18), (16, 106, 23), (30, 36, 50))
    return m


def figures(index):
    name = "anim_%dto6.json" % index
    scene = load(name)
    set_meshes(scene, [figure("Figure%d" % (k + 1), PLACE_COLOURS[k]) for k in range(6)])
    for m in scene["meshes"]:
        if m["name"].startswith("Figure"):
            m.pop("box", None)
            m.pop("color", None)
    save(name, scene)


def palm():
    """The garage's potted palm: a pot, a ringed trunk leaning a little, fronds drooping round."""
    scene = load("anim_palmtrees.json")
    lights = Lights((0.45, 0.45, 0.5), [((0, 1100, 400), (0.9, 0.9, 0.85), 900)])
    m = Mesh("Body", scene["meshes"][0].get("material", "PalmMaterial"), lights)
    m.cylinder((0, 0), 70, -300, -220, 12, (150, 80, 50), top=(60, 40, 30))
    y = -220
    for k in range(10):
        x = 2.0 * k
        m.cylinder((x, 0), 16 - k * 0.6, y, y + 40, 8, (120 + 6 * (k % 2) * 5, 90, 60))
        y += 40
    top = (20.0, y)
    for k in range(8):
        a = 2 * math.pi * k / 8
        dx, dz = math.cos(a), math.sin(a)
        for seg in range(3):
            r0, r1 = 20 + seg * 70, 20 + (seg + 1) * 70
            y0, y1 = top[1] - seg * seg * 18, top[1] - (seg + 1) * (seg + 1) * 18
            w0, w1 = 26 - seg * 6, 20 - seg * 6
            px, pz = -dz, dx
            a0 = (top[0] + dx * r0 + px * w0, y0, dz * r0 + pz * w0)
            b0 = (top[0] + dx * r0 - px * w0, y0, dz * r0 - pz * w0)
            a1 = (top[0] + dx * r1 + px * w1, y1, dz * r1 + pz * w1)
            b1 = (top[0] + dx * r1 - px * w1, y1, dz * r1 - pz * w1)
            green = (50 + 10 * seg, 150 - 12 * seg, 60)
            m.quad(b0, a0, a1, b1, green)
            m.quad(a0, b0, b1, a1, tuple(int(c * 0.7) for c in green))
    j = m.json()
    j["material"] = scene["meshes"][0].get("material", j["material"])
    scene["meshes"][0] = j
    save("anim_palmtrees.json", scene)


def projector():
    """The spotlight over the turntable: a housing on a yoke with a glowing lens facing down."""
    scene = load("projector_new.json")
    lights = Lights((0.6, 0.6, 0.65), [])
    m = Mesh("Body", scene["meshes"][0].get("material", "ProjectorMaterial"), lights)
    m.cylinder((0, 0), 46, -30, 30, 16, (40, 42, 48), top=(30, 30, 34))
    m.box((-4, 30, -4), (4, 90, 4), (60, 62, 70))
    m.ring((0, 0), 0, 40, -30.5, 16, (255, 250, 225), emissive=True, down=True)
    j = m.json()
    j["material"] = scene["meshes"][0].get("material", j["material"])
    scene["meshes"][0] = j
    save("projector_new.json", scene)


def main():
    garage()
    palm()
    projector()
    showroom()
    for name, podium in (("outro.json", True), ("outronowin.json", False)):
        scene = load(name)
        stage(scene, podium)
        save(name, scene)
    for i in range(1, 7):
        figures(i)


if __name__ == "__main__":
    main()
