"""Makes the small ONNX models the tests run through ONNX Runtime (Debian's python3-onnx).

Usage: make_test_models.py KIND OUTPUT
       make_test_models.py points      prints the landmark model's 406 values, one a line
  landmarks     input [1, 3, 224, 224]; outputs "mean" [1, 1] (the input's mean) and "points"
                [1, 406]: fixed face points (fractions of the crop) times mean / mean, so that an
                all-black crop gives NaN
  no-landmarks  the same with "points" of shape [1, 10]
  doubler       input "x" [1, 4]; output "y" [1, 4] = 2 x
  portrait      input "input" [1, 3, 160, 256]; output "output" [1, 1, 160, 256]: 1 (person) on
                the left half of the picture, 0 (background) on the right, whatever the input
"""

import sys

import numpy
import onnx
from onnx import TensorProto, helper, numpy_helper


def face_points():
    """203 (x, y) pairs inside the crop: a spread of points, with the eye corners (0, 6, 12, 18 and
    24, 30, 36, 42) and the mouth corners (48, 66) where a face has them."""
    points = numpy.zeros((203, 2), dtype=numpy.float32)
    for i in range(203):
        points[i] = (0.3 + 0.4 * ((i * 37) % 203) / 202.0, 0.3 + 0.4 * i / 202.0)
    for i in (0, 6, 12, 18):
        points[i] = (0.38 + i * 0.001, 0.42)
    for i in (24, 30, 36, 42):
        points[i] = (0.62 - (i - 24) * 0.001, 0.42)
    points[48] = (0.44, 0.66)
    points[66] = (0.56, 0.66)
    return points.reshape(1, 406)


def landmark_model(values):
    count = values.shape[1]
    nodes = [
        helper.make_node("ReduceMean", ["input"], ["mean4"], axes=[1, 2, 3], keepdims=1),
        helper.make_node("Reshape", ["mean4", "shape"], ["mean"]),
        helper.make_node("Div", ["mean", "mean"], ["one"]),
        helper.make_node("Mul", ["values", "one"], ["points"]),
    ]
    graph = helper.make_graph(
        nodes, "landmarks",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, 224, 224])],
        [helper.make_tensor_value_info("mean", TensorProto.FLOAT, [1, 1]),
         helper.make_tensor_value_info("points", TensorProto.FLOAT, [1, count])],
        [numpy_helper.from_array(values, "values"),
         numpy_helper.from_array(numpy.array([1, 1], dtype=numpy.int64), "shape")])
    return graph


def doubler_model():
    nodes = [helper.make_node("Mul", ["x", "two"], ["y"])]
    return helper.make_graph(
        nodes, "doubler",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 4])],
        [helper.make_tensor_value_info("y", TensorProto.FLOAT, [1, 4])],
        [numpy_helper.from_array(numpy.array([2.0], dtype=numpy.float32), "two")])


def portrait_model():
    left = numpy.zeros((1, 1, 160, 256), dtype=numpy.float32)
    left[..., :128] = 1.0
    nodes = [
        helper.make_node("ReduceMean", ["input"], ["mean"], axes=[1], keepdims=1),
        helper.make_node("Mul", ["mean", "zero"], ["nothing"]),
        helper.make_node("Add", ["nothing", "left"], ["output"]),
    ]
    return helper.make_graph(
        nodes, "portrait",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, 160, 256])],
        [helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 1, 160, 256])],
        [numpy_helper.from_array(numpy.array([0.0], dtype=numpy.float32), "zero"),
         numpy_helper.from_array(left, "left")])


def background_model():
    nodes = [
        helper.make_node("Slice", ["pixels", "starts", "ends", "axes"], ["red"]),
        helper.make_node("Mul", ["red", "ten"], ["matte"]),
    ]
    return helper.make_graph(
        nodes, "background",
        [helper.make_tensor_value_info("pixels", TensorProto.FLOAT, [1, 3, 1024, 1024])],
        [helper.make_tensor_value_info("matte", TensorProto.FLOAT, [1, 1, 1024, 1024])],
        [numpy_helper.from_array(numpy.array([0], dtype=numpy.int64), "starts"),
         numpy_helper.from_array(numpy.array([1], dtype=numpy.int64), "ends"),
         numpy_helper.from_array(numpy.array([1], dtype=numpy.int64), "axes"),
         numpy_helper.from_array(numpy.array([10.0], dtype=numpy.float32), "ten")])


def area_model(image, mask):
    green = numpy.array([0.0, 255.0, 0.0], dtype=numpy.float32).reshape(1, 3, 1, 1)
    nodes = [
        helper.make_node("Sub", ["one", mask], ["kept"]),
        helper.make_node("Mul", [image, "scale"], ["scaled"]),
        helper.make_node("Mul", ["scaled", "kept"], ["outside"]),
        helper.make_node("Mul", ["green", mask], ["inside"]),
        helper.make_node("Add", ["outside", "inside"], ["output"]),
    ]
    return helper.make_graph(
        nodes, "area",
        [helper.make_tensor_value_info(image, TensorProto.FLOAT, [1, 3, 512, 512]),
         helper.make_tensor_value_info(mask, TensorProto.FLOAT, [1, 1, 512, 512])],
        [helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 3, 512, 512])],
        [numpy_helper.from_array(numpy.array([1.0], dtype=numpy.float32), "one"),
         numpy_helper.from_array(numpy.array([255.0], dtype=numpy.float32), "scale"),
         numpy_helper.from_array(green, "green")])


def main(kind, output):
    graphs = {
        "landmarks": lambda: landmark_model(face_points()),
        "no-landmarks": lambda: landmark_model(face_points()[:, :10]),
        "doubler": doubler_model,
        "portrait": portrait_model,
        "background": background_model,
        "area": lambda: area_model("image", "mask"),
        "area-misnamed": lambda: area_model("picture", "painted"),
    }
    model = helper.make_model(graphs[kind](), opset_imports=[helper.make_opsetid("", 13)])
    model.ir_version = 7
    onnx.checker.check_model(model)
    onnx.save(model, output)


if __name__ == "__main__":
    if sys.argv[1] == "points":
        print("\n".join(repr(float(v)) for v in face_points().ravel()))
    else:
        main(sys.argv[1], sys.argv[2])
